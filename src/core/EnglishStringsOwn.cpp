// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/EnglishStringsTable.h"

#include <iterator>

// Texts of our own that the translation table needs besides the main list, mostly
// error messages of the Linux services. Append; keep each pair on one line.
const EnglishPair ownStrings[] = {
    {u"„%@“: %@", u"“%@”: %@"},
    {u"„%@“", u"“%@”"},
    {u"Štítky položky „%@“ nelze uložit.", u"The tags of “%@” could not be saved."},
    {u"Dočasnou složku „%@“ nelze bezpečně použít: musí to být vaše vlastní složka (ne odkaz), přístupná jen "
     u"vám.",
     u"The temporary folder “%@” cannot be used safely: it must be your own folder (not a link), accessible "
     u"only to you."},
    {u"Nemáte potřebná oprávnění.", u"You don’t have permission."},
    {u"Položka neexistuje.", u"The item doesn’t exist."},
    {u"Položka se stejným názvem již existuje.", u"An item with the same name already exists."},
    {u"Na disku není dost místa.", u"There isn’t enough space on the disk."},
    {u"Byla překročena kvóta disku.", u"The disk quota has been exceeded."},
    {u"Svazek je jen pro čtení.", u"The volume is read-only."},
    {u"Složka není prázdná.", u"The folder isn’t empty."},
    {u"Název je příliš dlouhý.", u"The name is too long."},
    {u"Položka je složka.", u"The item is a folder."},
    {u"Část cesty není složka.", u"A part of the path isn’t a folder."},
    {u"Položka se právě používá.", u"The item is in use."},
    {u"Souborový systém tuto operaci nepodporuje.", u"The file system doesn’t support this operation."},
    {u"Při čtení nebo zápisu na disk došlo k chybě.",
     u"An error occurred while reading from or writing to the disk."},
    {u"Příliš mnoho úrovní symbolických odkazů.", u"Too many levels of symbolic links."},
    {u"Soubor je pro tento svazek příliš velký.", u"The file is too large for this volume."},
    {u"Údaj je příliš velký.", u"The data is too large."},
    {u"„%@“ nelze zkopírovat: %@", u"“%@” couldn’t be copied: %@"},
    {u"„%@“ nelze přesunout: %@", u"“%@” couldn’t be moved: %@"},
    {u"„%@“ nelze smazat: %@", u"“%@” couldn’t be deleted: %@"},
    {u"„%@“ nelze přesunout do koše: %@", u"“%@” couldn’t be moved to the Trash: %@"},
    {u"tento svazek nemá koš", u"this volume has no Trash"},
    {u"sokety a zařízení nelze kopírovat", u"sockets and devices can’t be copied"},
    {u"složka obsahuje sama sebe", u"the folder contains itself"},
    {u"složky jsou vnořené příliš hluboko (víc než %@ úrovní)",
     u"the folders are nested too deeply (more than %@ levels)"},
    {u"„%@“ nelze nahradit, protože obsahuje přenášenou položku.",
     u"“%@” can’t be replaced because it contains the item being transferred."},
    {u"Položku „%@“ nelze přesunout do koše.", u"The item “%@” can’t be moved to the Trash."},
    {u"Důvod: %@\n\nChcete ji trvale smazat a nahradit novou položkou, ponechat obě, nebo ji přeskočit?",
     u"Reason: %@\n\nDo you want to delete it permanently and put the new item in its place, keep both, or "
     u"skip it?"},
    {u"Trvale smazat", u"Delete Permanently"},
    {u"Štítky a další rozšířené atributy položky „%@“ nelze zkopírovat: %@",
     u"The tags and other extended attributes of “%@” couldn’t be copied: %@"},
    {u"Oprávnění, vlastníka nebo data položky „%@“ nelze zachovat: %@",
     u"The permissions, owner or dates of “%@” couldn’t be kept: %@"},
    {u"Složka „%@“ zůstala na původním místě, protože obsahuje položky, které se nepřesunuly.",
     u"The folder “%@” was left in place because it contains items that weren’t moved."},
    {u"Položku „%@“ nelze přesunout do koše, a tak byla nová položka uložena jako „%@“.",
     u"“%@” couldn’t be moved to the Trash, so the new item was saved as “%@”."},
    {u"„%@“ nelze nahradit: %@", u"“%@” couldn’t be replaced: %@"},
    {u"Zadejte adresu serveru, například nas.local, 192.168.1.10 nebo smb://nas.local/sdileni.\nSeznam "
     u"sdílených složek se pak zobrazí sám.",
     u"Enter the server address, for example nas.local, 192.168.1.10 or smb://nas.local/share.\nThe list of "
     u"shared folders will then appear by itself."},
    {u"např. nas.local nebo 192.168.1.10", u"e.g. nas.local or 192.168.1.10"},
    {u"Název „%@“ obsahuje zalomení řádku a na serveru ho nelze použít.",
     u"The name “%@” contains a line break and can’t be used on the server."},
    {u"Název „%@“ obsahuje znak NUL a na serveru ho nelze použít.",
     u"The name “%@” contains a NUL character and can’t be used on the server."},
    {u"Název „%@“ nelze použít: obsahuje „/“ nebo znak NUL, je prázdný, nebo je to „.“ či „..“.",
     u"The name “%@” can’t be used: it contains “/” or a NUL character, is empty, or is “.” or “..”."},
    {u"Uživatelské jméno ani heslo nesmí obsahovat zalomení řádku ani znak NUL.",
     u"The user name and password can’t contain a line break or a NUL character."},
    {u"Uživatelské jméno nesmí začínat znakem „-“.", u"The user name can’t begin with “-”."},
    {u"Program „%@“ vypsal víc než %@ MB, a proto byl ukončen.",
     u"The program “%@” printed more than %@ MB and was ended."},
    {u"Soubor „%@“ se na serveru nepodařilo přejmenovat; nahraný soubor je tam pod skrytým názvem „%@“.",
     u"The file “%@” couldn’t be renamed on the server; the uploaded file is there under the hidden name "
     u"“%@”."},
    {u"Složka „%@“ obsahuje příliš mnoho položek (víc než %@ položek nebo %@ složek); přeskočeno.",
     u"The folder “%@” holds too many items (more than %@ items or %@ folders); skipped."},
    {u"Složku „%@“ nelze vytvořit: na jejím místě už je něco jiného než vaše vlastní složka (například "
     u"odkaz).",
     u"The folder “%@” can’t be created: something other than a folder of your own (a link, for example) is "
     u"already there."},
    {u"Heslo nelze předat programu ssh, protože soubor „%@“ nelze zapsat: %@",
     u"The password can’t be handed to ssh because the file “%@” can’t be written: %@"},
    {u"Adresa „%@“ obsahuje složku „%@“, kterou nelze otevřít: názvy složek v adrese nesmějí být „.“ ani "
     u"„..“ "
     u"ani obsahovat „/“.",
     u"The address “%@” contains the folder “%@”, which can’t be opened: folder names in an address can’t be "
     u"“.” or “..” or contain “/”."},
    {u"Složka „%@“ obsahuje sama sebe; přeskočeno.", u"The folder “%@” contains itself; skipped."},
    {u"Složka „%@“ je vnořená příliš hluboko (víc než %@ úrovní); přeskočeno.",
     u"The folder “%@” is nested too deeply (more than %@ levels); skipped."},
    {u"Soubor „%@“ se nepodařilo stáhnout.", u"The file “%@” couldn’t be downloaded."},
    {u"Soubor „%@“ se nepodařilo stáhnout celý.", u"The file “%@” couldn’t be downloaded completely."},
    {u"Soubor „%@“ se nepodařilo nahrát celý.", u"The file “%@” couldn’t be uploaded completely."},
    {u"„%@“ odkazuje na složku, ve které leží; přeskočeno.", u"“%@” links to a folder it is in; skipped."},
    {u"ftp.example.com nebo 192.168.1.10", u"ftp.example.com or 192.168.1.10"},
    {u"Položky nelze zobrazit ve správci souborů", u"The items can’t be shown in a file manager"},
    {u"V systému není správce souborů, který by je ukázal.",
     u"There is no file manager on the system to show them."},
    {u"Soubory nelze poslat e-mailem", u"The files can’t be sent by email"},
    {u"%@ na %@", u"%@ on %@"},
    {u"%@, celkem %@", u"%@, %@ in total"},
    {u"nejméně %@, celkem nejméně %@ (počítání trvalo příliš dlouho)",
     u"at least %@, at least %@ in total (counting took too long)"},
    {u"Počítám…", u"Counting…"},
    {u"Svazek se právě používá. %@", u"The volume is in use. %@"},
    {u"Svazek právě používají: %@", u"The volume is in use by: %@"},
    {u"Svazek nelze odpojit.", u"The volume can’t be unmounted."},
    {u"„%@“ nelze odpojit", u"“%@” couldn’t be unmounted"},
    {u"„%@“ nelze vysunout", u"“%@” couldn’t be ejected"},
    {u"Odpojit", u"Unmount"},
    {u"Vysunout", u"Eject"},
    {u"V klíčence není uložené heslo pro uživatele „%@“ na serveru „%@“.",
     u"There is no stored password for the user “%@” on the server “%@” in the keyring."},
    {u"Připojuji bez hesla.", u"Connecting without a password."},
    {u"V systému není poštovní program, který by je poslal.",
     u"There is no mail program on the system to send them."},
    {u"tandro: neznámá volba „%@“\nNápovědu vypíše tandro --help.",
     u"tandro: unknown option “%@”\nRun tandro --help for help."},
    {u"Použití: tandro [SLOŽKA [SLOŽKA]]\n\nOtevře složky v levém a pravém panelu. Je-li zadán soubor, "
     u"otevře se jeho složka a soubor se vybere.\n\n  -h, --help     vypíše tuto nápovědu\n  -v, --version  "
     u"vypíše verzi\n",
     u"Usage: tandro [FOLDER [FOLDER]]\n\nOpens the folders in the left and right panel. For a file, its "
     u"folder opens with the file selected.\n\n  -h, --help     shows this help\n  -v, --version  shows the "
     u"version\n"},
    {u"„%@“ není složka ani soubor na tomto počítači.", u"“%@” is not a folder or file on this computer."},
    {u"„%@“ nelze otevřít: v systému není aplikace, která by ho otevřela.",
     u"“%@” couldn’t be opened: there is no application on the system to open it."},
    {u"Poslat e-mailem", u"Send by Email"},
    {u"Kopírovat soubory do schránky", u"Copy Files to Clipboard"},
    {u"Název „%@“ byl mezitím použit, a tak byla nová položka uložena jako „%@“.",
     u"The name “%@” was taken meanwhile, so the new item was saved as “%@”."},
    {u"Položka „%@“ zůstala po přerušené operaci skrytá a byla vrácena na své místo.",
     u"“%@” was left hidden by an interrupted operation and has been put back in its place."},
    {u"Po přerušené operaci byly odstraněny nedokončené položky: %@",
     u"Unfinished items left by an interrupted operation were removed: %@"},
    {u"Přepnout do druhého panelu", u"Switch to Other Panel"},
    {u"Položku „%@“ nelze přejmenovat: její název obsahuje bajty, které nejsou platné UTF-8, "
     u"a nový název by je nezachoval.",
     u"“%@” can’t be renamed: its name contains bytes that aren’t valid UTF-8, "
     u"and the new name wouldn’t keep them."},
    {u"změněno %@", u"modified %@"},
    {u"S položkou „%@“ právě pracuje probíhající operace.", u"A running operation is working on “%@”."},
    {u"%@\n\nPokud budete pokračovat, operace může skončit chybou.",
     u"%@\n\nIf you go on, the operation may fail."},
    {u"Přesto pokračovat", u"Continue Anyway"},
    {u"Dozadu", u"Back"},
    {u"Dopředu", u"Forward"},
    {u"Nedávné složky", u"Recent Folders"},
    {u"Žádné nedávné složky", u"No Recent Folders"},
    {u"Zpět: přejmenování", u"Undo Rename"},
    {u"Zpět: nová složka", u"Undo New Folder"},
    {u"Zpět: přesun do koše", u"Undo Move to Trash"},
    {u"Zpět: přesun", u"Undo Move"},
    {u"Znovu: přejmenování", u"Redo Rename"},
    {u"Znovu: nová složka", u"Redo New Folder"},
    {u"Znovu: přesun do koše", u"Redo Move to Trash"},
    {u"Znovu: přesun", u"Redo Move"},
    {u"Stávající položka: %@", u"Existing item: %@"},
    {u"Nová položka: %@", u"New item: %@"},
    {u"Položku „%@“ nelze na serveru přejmenovat: její název obsahuje bajty, které nejsou platné UTF-8.",
     u"“%@” can’t be renamed on the server: its name contains bytes that aren’t valid UTF-8."},
    {u"S položkou „%@“ nelze na serveru FTP pracovat: její název obsahuje bajty, které nejsou platné UTF-8, "
     u"a "
     u"server by dostal jiný název.",
     u"“%@” can’t be used on the FTP server: its name contains bytes that aren’t valid UTF-8, and the server "
     u"would get a different name."},
    {u"„%@“ nelze nahrát na server FTP: název obsahuje bajty, které nejsou platné UTF-8, a server by dostal "
     u"jiný název.",
     u"“%@” can’t be uploaded to the FTP server: its name contains bytes that aren’t valid UTF-8, and the "
     u"server would get a different name."},
    {u"Server se prokazuje jiným klíčem, než jaký je pro něj uložen (%@). Může jít o podvržený server, proto "
     u"se "
     u"Tandro nepřipojí. Pokud víte, že klíč serveru byl změněn, odstraňte starý klíč příkazem %@ a připojte "
     u"se "
     u"znovu.",
     u"The server proves itself with a different key from the one stored for it (%@). Someone may be "
     u"pretending "
     u"to be the server, so Tandro does not connect. If you know that the server’s key was changed, remove "
     u"the "
     u"old key with %@ and connect again."},
    {u"Klíč serveru není známý a nebyl potvrzen, proto se Tandro nepřipojí.",
     u"The server’s key is not known and was not confirmed, so Tandro does not connect."},
    {u"Neznámý server %@", u"Unknown server %@"},
    {u"Klíč, kterým se server prokazuje, zatím neznáte.\nTyp klíče: %@\nOtisk: %@\n\nPřipojte se, jen pokud "
     u"otisk "
     u"souhlasí s tím, který vám dal správce serveru. Klíč se pak uloží a příště se už nebude ptát.",
     u"You don’t know the key this server proves itself with yet.\nKey type: %@\nFingerprint: %@\n\nConnect "
     u"only "
     u"if the fingerprint matches the one the server’s administrator gave you. The key is then stored and "
     u"you "
     u"won’t be asked again."},
    {u"Důvěřovat a připojit", u"Trust and Connect"},
    {u"Neznámý certifikát serveru %@", u"Unknown certificate of server %@"},
    {u"Certifikát, kterým se server prokazuje, nepotvrdila žádná známá certifikační autorita.\nVydán pro: "
     u"%@\nOtisk SHA-256: %@\n\nPřipojte se, jen pokud otisk souhlasí s tím, který vám dal správce serveru. "
     u"Certifikát se pak pro tento server uloží a příště se už nebude ptát.",
     u"No known certificate authority vouches for the certificate this server proves itself with.\nIssued "
     u"to: %@\nSHA-256 fingerprint: %@\n\nConnect only if the fingerprint matches the one the server’s "
     u"administrator gave you. The certificate is then stored for this server and you won’t be asked again."},
    {u"Certifikát serveru %@ se změnil", u"The certificate of server %@ has changed"},
    {u"Server se prokazuje jiným certifikátem, než jakému jste pro něj důvěřovali. Může jít o podvržený server, "
     u"proto se Tandro nepřipojí.",
     u"The server proves itself with a different certificate from the one you trusted for it. Someone may be "
     u"pretending to be the server, so Tandro does not connect."},
    {u"Uložený otisk SHA-256: %@\nNový otisk SHA-256: %@\n\nPokud víte, že server dostal nový certifikát, "
     u"zapomeňte uložený a připojte se znovu: Tandro se pak zeptá na nový.",
     u"Stored SHA-256 fingerprint: %@\nNew SHA-256 fingerprint: %@\n\nIf you know that the server got a new "
     u"certificate, forget the stored one and connect again: Tandro then asks about the new one."},
    {u"Zapomenout uložený certifikát", u"Forget Stored Certificate"},
    {u"Čeká ve frontě", u"Queued"},
    {u"Pozastaveno", u"Paused"},
    {u"Ruším…", u"Cancelling…"},
    {u"Operace", u"Operations"},
    {u"Průběh", u"Progress"},
    {u"Pozastavit", u"Pause"},
    {u"Pokračovat", u"Resume"},
    {u"Posunout nahoru", u"Move Up"},
    {u"Posunout dolů", u"Move Down"},
    {u"Karty", u"Tabs"},
    {u"Nová karta", u"New Tab"},
    {u"Zavřít kartu", u"Close Tab"},
    {u"Další karta", u"Next Tab"},
    {u"Předchozí karta", u"Previous Tab"},
    {u"Přejít na kartu", u"Go to Tab"},
    {u"Karta %@", u"Tab %@"},
    {u"Ukončit", u"Quit"},
    {u"Probíhají operace: %@. Ukončit je a aplikaci zavřít?",
     u"%@ operations are running. Cancel them and quit?"},
    {u"Probíhající operace: %@", u"Operations running: %@"},
    {u"Spouštět operace na stejném disku nebo serveru hned, bez čekání",
     u"Run operations on the same disk or server at once, without waiting"},
    {u"Kopírovat později (do fronty)", u"Copy Later (Queued)"},
    {u"Přesunout později (do fronty)", u"Move Later (Queued)"},
    {u"„%@“ nelze na serveru smazat.", u"“%@” couldn’t be deleted on the server."},
    {u"Server odmítl přihlášení: zkontrolujte uživatelské jméno a heslo.",
     u"The server refused the login: check the user name and password."},
    {u"Server se nepodařilo najít: zkontrolujte jeho adresu.", u"The server couldn’t be found: check its address."},
    {u"Server odmítl spojení: zkontrolujte adresu a port.",
     u"The server refused the connection: check the address and port."},
    {u"Se serverem se nepodařilo spojit: zkontrolujte adresu a port.",
     u"Couldn’t connect to the server: check the address and port."},
    {u"Server neodpověděl včas.", u"The server didn’t answer in time."},
    {u"Spojení se serverem se přerušilo.", u"The connection to the server was lost."},
    {u"Certifikát serveru není důvěryhodný.", u"The server’s certificate isn’t trusted."},
    {u"Položku na serveru nelze otevřít: neexistuje, nebo k ní nemáte přístup.",
     u"The item on the server can’t be opened: it doesn’t exist or you can’t access it."},
    {u"Soubor „%@“ mohl na serveru zůstat nedokončený.", u"The file “%@” may have been left incomplete on the server."},
    {u"Adresa serveru nesmí začínat znakem „-“.", u"The server address can’t begin with “-”."},
    {u"Klíč „%@“ je chráněný heslem a heslo ke klíči nebylo zadáno.",
     u"The key “%@” is protected by a passphrase, and no passphrase was given."},
    {u"Heslo ke klíči „%@“", u"Passphrase for Key “%@”"},
    {u"Klíč SSH „%@“ je chráněný heslem. Zadejte heslo ke klíči, ne heslo k serveru %@.",
     u"The SSH key “%@” is protected by a passphrase. Enter the key’s passphrase, not the password for the "
     u"server %@."},
    {u"Heslo pro %@", u"Password for %@"},
    {u"Server %@ se ptá na heslo uživatele %@.", u"The server %@ asks for the password of the user %@."},
    {u"Heslo ke klíči „%@“ není správné.", u"The passphrase for the key “%@” is not correct."},
    {u"Nedávné servery a servery z ~/.ssh/config", u"Recent servers and servers from ~/.ssh/config"},
    {u"%@ (z ~/.ssh/config)", u"%@ (from ~/.ssh/config)"},
    {u"Podle ~/.ssh/config: %@", u"From ~/.ssh/config: %@"},
    // Typed paths and the folder hotlist
    {u"Přejít na cestu…", u"Go to Path…"},
    {u"Cesta ke složce nebo adresa serveru (ftp://, sftp://, smb://)",
     u"Folder path or server address (ftp://, sftp://, smb://)"},
    {u"Cesta „%@“ neexistuje.", u"The path “%@” doesn’t exist."},
    {u"Panel zůstává, kde byl.", u"The panel stays where it was."},
    {u"Adresu „%@“ nelze otevřít.", u"The address “%@” can’t be opened."},
    {u"Panel otevře místní cestu nebo adresu ftp://, ftps://, sftp:// či smb:// s názvem serveru.",
     u"The panel opens a local path, or an ftp://, ftps://, sftp:// or smb:// address with a server name."},
    {u"Oblíbené složky", u"Hotlist"},
    {u"Přidat do oblíbených složek", u"Add to Hotlist"},
    {u"Spravovat oblíbené složky…", u"Manage Hotlist…"},
    {u"Žádné oblíbené složky", u"The hotlist is empty"},
    {u"Umístění", u"Location"},
    {u"Odstranit", u"Remove"},
    {u"Zavřít", u"Close"},
    {u"Složku přidáte do seznamu klávesou Ctrl+D v panelu, který ji ukazuje.",
     u"To add a folder, press Ctrl+D in the panel that shows it."},
};
// Has to be computed here, where the initializer gives the array its length: the header declares
// it without a bound, so other files cannot take its size. The header's extern declaration is also
// what makes this constant visible to them, since a const at namespace scope is otherwise local to
// its file. The count follows each appended pair by itself, and englishStrings() uses it both to
// reserve space and as its loop limit. These pairs are inserted last, so a Czech text that is also
// in the main list, or appears twice here, keeps the English value inserted last.
const int ownStringCount = std::size(ownStrings);
