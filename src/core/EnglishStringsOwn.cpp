// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/EnglishStringsTable.h"

#include <iterator>

// Texts of our own that the translation table needs besides the main list, mostly
// error messages of the Linux services. Append; keep each pair on one line.
const EnglishPair ownStrings[] = {
    {u"„%@“: %@", u"“%@”: %@"},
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
    {u"Soubor „%@“ se nepodařilo stáhnout.", u"The file “%@” couldn’t be downloaded."},
    {u"Soubor „%@“ se nepodařilo stáhnout celý.", u"The file “%@” couldn’t be downloaded completely."},
    {u"Soubor „%@“ se nepodařilo nahrát celý.", u"The file “%@” couldn’t be uploaded completely."},
    {u"„%@“ odkazuje na složku, ve které leží; přeskočeno.", u"“%@” links to a folder it is in; skipped."},
    {u"ftp.example.com nebo 192.168.1.10", u"ftp.example.com or 192.168.1.10"},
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
    {u"Přepnout do druhého panelu", u"Switch to Other Panel"},
    {u"Položku „%@“ nelze přejmenovat: její název obsahuje bajty, které nejsou platné UTF-8, a nový název by "
     u"je "
     u"nezachoval.",
     u"“%@” can’t be renamed: its name contains bytes that aren’t valid UTF-8, and the new name wouldn’t "
     u"keep "
     u"them."},
    {u"změněno %@", u"modified %@"},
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
};
const int ownStringCount = std::size(ownStrings);
