// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QIcon>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tandro"));
    QApplication::setApplicationName(QStringLiteral("Tandro"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tandro.svg")));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tandro"));
    window.resize(1200, 720);
    window.show();
    return app.exec();
}
