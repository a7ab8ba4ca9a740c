// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/RemoteServers.h"

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace testsupport {

/// A server on 127.0.0.1 that stops answering on request: it passes every connection on to
/// the real server at `upstreamPort` until stall() is called; from then on it keeps every
/// connection open, takes new ones, and passes nothing either way, as a frozen server or a
/// dead network would, until resume() lets everything through again. With no upstream it
/// never answers at all.
class StallingProxy
{
public:
    explicit StallingProxy(int upstreamPort = 0) : upstream(upstreamPort)
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 64) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            qFatal("cannot listen on loopback");
        listenPort = ntohs(address.sin_port);
        trustTestServerBehind(listenPort, upstream);
        if (upstream == 0)
            stalled = true;
        worker = std::thread([this] { run(); });
    }
    ~StallingProxy()
    {
        finished = true;
        worker.join();
        for (const Pair& pair : pairs) {
            ::close(pair.client);
            if (pair.server >= 0)
                ::close(pair.server);
        }
        ::close(listener);
    }
    StallingProxy(const StallingProxy&) = delete;
    StallingProxy& operator=(const StallingProxy&) = delete;

    int port() const { return listenPort; }
    void stall() { stalled = true; }
    void resume() { stalled = upstream == 0; }
    /// The server stops midway: after `bytes` more bytes towards the clients every
    /// connection is closed, and new ones are closed at once.
    void cutAfter(qint64 bytes) { budget = bytes; }

private:
    struct Pair
    {
        int client;
        int server;              ///< -1 when taken while stalled
        bool clientDone = false; ///< the client closed its side
        bool serverDone = false;
    };

    static sockaddr_in loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    void run()
    {
        char buffer[65536];
        while (!finished) {
            std::vector<pollfd> fds{{listener, POLLIN, 0}};
            std::vector<std::pair<size_t, bool>> owners; // pair index, from the client
            if (!stalled) {
                for (size_t p = 0; p < pairs.size(); ++p) {
                    // Taken while stalled: what the client sent meanwhile waits in its socket.
                    if (pairs[p].server < 0)
                        pairs[p].server = connectUpstream();
                    if (!pairs[p].clientDone) {
                        fds.push_back({pairs[p].client, POLLIN, 0});
                        owners.emplace_back(p, true);
                    }
                    if (!pairs[p].serverDone) {
                        fds.push_back({pairs[p].server, POLLIN, 0});
                        owners.emplace_back(p, false);
                    }
                }
            }
            if (::poll(fds.data(), fds.size(), 100) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0 && cut)
                    ::close(client);
                else if (client >= 0)
                    pairs.push_back({client, stalled ? -1 : connectUpstream()});
            }
            if (stalled)
                continue;
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                Pair& pair = pairs[owners[i - 1].first];
                const bool fromClient = owners[i - 1].second;
                const int to = fromClient ? pair.server : pair.client;
                const qint64 left = budget;
                ssize_t n = ::read(fds[i].fd, buffer,
                                   !fromClient && left >= 0 ? size_t(std::min<qint64>(left, sizeof buffer))
                                                            : sizeof buffer);
                if (n <= 0 && !fromClient && left == 0) {
                    cutAll();
                    break;
                }
                if (!fromClient && left > 0)
                    budget = left - n;
                if (n <= 0) {
                    ::shutdown(to, SHUT_WR);
                    (fromClient ? pair.clientDone : pair.serverDone) = true;
                    continue;
                }
                for (ssize_t sent = 0; sent < n;) {
                    const ssize_t w = ::send(to, buffer + sent, size_t(n - sent), MSG_NOSIGNAL);
                    if (w <= 0)
                        break;
                    sent += w;
                }
            }
        }
    }

    void cutAll()
    {
        for (Pair& pair : pairs) {
            ::shutdown(pair.client, SHUT_RDWR);
            if (pair.server >= 0)
                ::shutdown(pair.server, SHUT_RDWR);
            pair.clientDone = pair.serverDone = true;
        }
        cut = true;
    }

    int connectUpstream() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(upstream);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            qFatal("cannot reach the server behind the proxy");
        return fd;
    }

    int upstream;
    int listener = -1;
    int listenPort = 0;
    std::atomic<bool> stalled = false;
    std::atomic<bool> finished = false;
    std::atomic<qint64> budget = -1; ///< bytes still passed towards the clients; -1: no limit
    bool cut = false;
    std::vector<Pair> pairs; // the worker's alone until it is joined
    std::thread worker;
};

} // namespace testsupport
