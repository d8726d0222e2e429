<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>Kavro</name>
    <message>
        <source>Kavro is already running</source>
        <translation>Kavro jest już uruchomiony</translation>
    </message>
    <message>
        <source>Kavro is already running. Do you want to start another instance anyway?</source>
        <translation>Kavro jest już uruchomiony. Czy mimo to chcesz uruchomić kolejną instancję?</translation>
    </message>
    <message>
        <source>Main menu</source>
        <translation>Menu główne</translation>
    </message>
    <message>
        <source>Small menu</source>
        <translation>Małe menu</translation>
    </message>
    <message>
        <source>Download bandwidth chart</source>
        <translation>Wykres prędkości pobierania</translation>
    </message>
    <message>
        <source>Upload bandwidth chart</source>
        <translation>Wykres prędkości wysyłania</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stan</translation>
    </message>
    <message>
        <source>off</source>
        <translation>wył.</translation>
    </message>
    <message>
        <source> KB/s</source>
        <translation> KB/s</translation>
    </message>
    <message>
        <source>Look for hashcode in clipboard</source>
        <translation>Szukaj hashcode&apos;u w schowku</translation>
    </message>
    <message>
        <source>You ran out of transfer and download bandwidth has been limited. Transfer renews daily at 00:00, but you can buy additional transfer packages at </source>
        <translation>Wykorzystałeś transfer i prędkość pobierania została ograniczona. Transfer odnawia się codziennie o 00:00, ale możesz dokupić dodatkowe pakiety transferu na </translation>
    </message>
    <message>
        <source>Download bandwidth is limited for free account. If you want to download files with no limits, buy premium account at </source>
        <translation>Prędkość pobierania jest ograniczona dla darmowego konta. Jeśli chcesz pobierać pliki bez ograniczeń, kup konto premium na </translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Pobierane</translation>
    </message>
    <message>
        <source>Downloaded</source>
        <translation>Pobrane</translation>
    </message>
    <message>
        <source>Uploads</source>
        <translation>Wysyłane</translation>
    </message>
    <message>
        <source>Uploaded</source>
        <translation>Wysłane</translation>
    </message>
    <message>
        <source>Closing</source>
        <translation>Zamykanie</translation>
    </message>
    <message>
        <source>Do you really want to close the application?</source>
        <translation>Czy na pewno chcesz zamknąć program?</translation>
    </message>
</context>
<context>
    <name>KavroClass</name>
    <message>
        <source>Kavro</source>
        <translation>Kavro</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nazwa</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Rozmiar</translation>
    </message>
    <message>
        <source>Downloaded</source>
        <translation>Pobrane</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Prędkość</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Postęp</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stan</translation>
    </message>
    <message>
        <source>Remaining</source>
        <translation>Pozostało</translation>
    </message>
    <message>
        <source>Uploaded</source>
        <translation>Wysłane</translation>
    </message>
    <message>
        <source>Downloaded in</source>
        <translation>Czas pobierania</translation>
    </message>
    <message>
        <source>Avg. speed</source>
        <translation>Śr. prędkość</translation>
    </message>
    <message>
        <source>Downloaded on</source>
        <translation>Data pobrania</translation>
    </message>
    <message>
        <source>Downloaded to</source>
        <translation>Pobrano do</translation>
    </message>
    <message>
        <source>Uploaded in</source>
        <translation>Czas wysyłania</translation>
    </message>
    <message>
        <source>Uploaded on</source>
        <translation>Data wysłania</translation>
    </message>
    <message>
        <source>Hashcode</source>
        <translation>Hashcode</translation>
    </message>
    <message>
        <source>toolBar</source>
        <translation>Pasek narzędzi</translation>
    </message>
    <message>
        <source>Download file</source>
        <translation>Pobierz plik</translation>
    </message>
    <message>
        <source>Upload file</source>
        <translation>Wyślij plik</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Wznów</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Wstrzymaj</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Usuń</translation>
    </message>
    <message>
        <source>Delete from list</source>
        <translation>Usuń z listy</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Ustawienia</translation>
    </message>
    <message>
        <source>Show hashcode</source>
        <translation>Pokaż hashcode</translation>
    </message>
    <message>
        <source>Remove all finished</source>
        <translation>Usuń wszystkie ukończone</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Zakończ</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Przywróć</translation>
    </message>
    <message>
        <source>Move to queue</source>
        <translation>Przenieś do kolejki</translation>
    </message>
    <message>
        <source>Open download folder</source>
        <translation>Otwórz folder pobierania</translation>
    </message>
    <message>
        <source>Open uploads folder</source>
        <translation>Otwórz folder wysłanych</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Informacje</translation>
    </message>
    <message>
        <source>Moderator panel</source>
        <translation>Panel moderatora</translation>
    </message>
    <message>
        <source>Change destination folder</source>
        <translation>Zmień folder docelowy</translation>
    </message>
    <message>
        <source>Add transfer</source>
        <translation>Dodaj transfer</translation>
    </message>
    <message>
        <source>From list and disk</source>
        <translation>Z listy i z dysku</translation>
    </message>
    <message>
        <source>Delete from disk</source>
        <translation>Usuń z dysku</translation>
    </message>
    <message>
        <source>Account Information</source>
        <translation>Informacje o koncie</translation>
    </message>
    <message>
        <source>Moderate</source>
        <translation>Moderuj</translation>
    </message>
</context>
</TS>
