<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>AbstractProvider</name>
    <message>
        <source>No file server is known for this file</source>
        <translation>Dla tego pliku nie jest znany żaden serwer plików</translation>
    </message>
</context>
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
</context>
<context>
    <name>MyComboEdit</name>
    <message>
        <source>Reset</source>
        <translation>Resetuj</translation>
    </message>
    <message>
        <source>Open directory</source>
        <translation>Otwórz folder</translation>
    </message>
</context>
<context>
    <name>MyLineEdit</name>
    <message>
        <source>Reset</source>
        <translation>Resetuj</translation>
    </message>
    <message>
        <source>Open directory</source>
        <translation>Otwórz folder</translation>
    </message>
</context>
<context>
    <name>MyListWidget</name>
    <message>
        <source>--Drop elements here--</source>
        <translation>--Upuść elementy tutaj--</translation>
    </message>
</context>
<context>
    <name>PerformanceChart</name>
    <message>
        <source>KB/s</source>
        <translation>KB/s</translation>
    </message>
</context>
<context>
    <name>QuickInfo</name>
    <message>
        <source>No active transfers</source>
        <translation>Brak aktywnych transferów</translation>
    </message>
    <message>
        <source>/s</source>
        <translation>/s</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Settings</source>
        <translation>Ustawienia</translation>
    </message>
</context>
<context>
    <name>Task</name>
    <message>
        <source>/s</source>
        <translation>/s</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Łączenie...</translation>
    </message>
    <message>
        <source>Uploading...</source>
        <translation>Wysyłanie...</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Pobieranie...</translation>
    </message>
    <message>
        <source>Queueing...</source>
        <translation>Kolejkowanie...</translation>
    </message>
    <message>
        <source>Deleting...</source>
        <translation>Usuwanie...</translation>
    </message>
    <message>
        <source>Queued</source>
        <translation>W kolejce</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Gotowe</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Wstrzymane</translation>
    </message>
    <message>
        <source>Connection lost... Reconnect in %1</source>
        <translation>Utracono połączenie... Ponowne połączenie za %1</translation>
    </message>
    <message>
        <source>Pausing...</source>
        <translation>Wstrzymywanie...</translation>
    </message>
    <message>
        <source>Changing destination folder...</source>
        <translation>Zmiana folderu docelowego...</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Błąd</translation>
    </message>
    <message>
        <source>Cannot move the file to new directory.</source>
        <translation>Nie można przenieść pliku do nowego folderu.</translation>
    </message>
    <message>
        <source>---</source>
        <translation>---</translation>
    </message>
    <message>
        <source>yyyy-MM-dd hh:mm:ss</source>
        <translation>yyyy-MM-dd hh:mm:ss</translation>
    </message>
    <message>
        <source>Uploaded</source>
        <translation>Wysłano</translation>
    </message>
    <message>
        <source>Downloaded</source>
        <translation>Pobrano</translation>
    </message>
    <message>
        <source>File &quot;%2&quot; has been %1</source>
        <translation>Plik „%2” został %1</translation>
    </message>
    <message>
        <source>uploaded</source>
        <translation>wysłany</translation>
    </message>
    <message>
        <source>downloaded</source>
        <translation>pobrany</translation>
    </message>
    <message>
        <source>Upload finished</source>
        <translation>Wysyłanie zakończone</translation>
    </message>
    <message>
        <source>Download finished</source>
        <translation>Pobieranie zakończone</translation>
    </message>
</context>
<context>
    <name>Tools</name>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>TB</source>
        <translation>TB</translation>
    </message>
    <message>
        <source>PB</source>
        <translation>PB</translation>
    </message>
    <message>
        <source>EB</source>
        <translation>EB</translation>
    </message>
    <message>
        <source>ZB</source>
        <translation>ZB</translation>
    </message>
    <message>
        <source>YB</source>
        <translation>YB</translation>
    </message>
    <message>
        <source>d:</source>
        <translation>d:</translation>
    </message>
    <message>
        <source>h:</source>
        <translation>h:</translation>
    </message>
    <message>
        <source>m:</source>
        <translation>min:</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
    <message>
        <source>Don&apos;t ask again</source>
        <translation>Nie pytaj ponownie</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Tak</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;Nie</translation>
    </message>
</context>
<context>
    <name>TransferManager</name>
    <message>
        <source>The login host sent a malformed answer</source>
        <translation>Serwer logowania przysłał nieprawidłową odpowiedź</translation>
    </message>
    <message>
        <source>Awaiting %1...</source>
        <translation>Oczekiwanie %1...</translation>
    </message>
    <message>
        <source>Connection error%1.</source>
        <translation>Błąd połączenia%1.</translation>
    </message>
    <message>
        <source>Requested file doesn&apos;t exist.</source>
        <translation>Żądany plik nie istnieje.</translation>
    </message>
    <message>
        <source>File is incomplete!</source>
        <translation>Plik jest niekompletny!</translation>
    </message>
    <message>
        <source>Cannot open file on the remote server.</source>
        <translation>Nie można otworzyć pliku na zdalnym serwerze.</translation>
    </message>
    <message>
        <source>Cannot open file on local disk.</source>
        <translation>Nie można otworzyć pliku na dysku lokalnym.</translation>
    </message>
    <message>
        <source>Transfer error%1.</source>
        <translation>Błąd transferu%1.</translation>
    </message>
    <message>
        <source>Unknown error%1.</source>
        <translation>Nieznany błąd%1.</translation>
    </message>
    <message>
        <source>Reconnect in %1</source>
        <translation>Ponowne połączenie za %1</translation>
    </message>
</context>
<context>
    <name>UserAuth</name>
    <message>
        <source>The login server does not answer.</source>
        <translation>Serwer logowania nie odpowiada.</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Informacja</translation>
    </message>
    <message>
        <source>Could not connect to server. Try again in few minutes.</source>
        <translation>Nie można połączyć się z serwerem. Spróbuj ponownie za kilka minut.</translation>
    </message>
    <message>
        <source>Kavro server has not been found. Make sure that your internet connection is working properly.</source>
        <translation>Nie znaleziono serwera Kavro. Upewnij się, że połączenie z internetem działa prawidłowo.</translation>
    </message>
    <message>
        <source>Server error occurred: %1.</source>
        <translation>Wystąpił błąd serwera: %1.</translation>
    </message>
    <message>
        <source>Kavro server</source>
        <translation>Serwer Kavro</translation>
    </message>
</context>
<context>
    <name>VexoProvider</name>
    <message>
        <source>The file server did not answer</source>
        <translation>Serwer plików nie odpowiedział</translation>
    </message>
    <message>
        <source>The file server did not take the connection in time</source>
        <translation>Serwer plików nie przyjął połączenia na czas</translation>
    </message>
    <message>
        <source>The file %1 already exists</source>
        <translation>Plik %1 już istnieje</translation>
    </message>
    <message>
        <source>The file %1 is smaller than when it was added</source>
        <translation>Plik %1 jest mniejszy niż w chwili dodania</translation>
    </message>
    <message>
        <source>The file server sent a malformed reply</source>
        <translation>Serwer plików przysłał nieprawidłową odpowiedź</translation>
    </message>
    <message>
        <source>The file server holds %1 bytes of the file, which is no place to resume from</source>
        <translation>Serwer plików ma już część pliku (bajtów: %1), od której nie da się wznowić przesyłania</translation>
    </message>
    <message>
        <source>The file became smaller while it was being uploaded</source>
        <translation>Plik zmniejszył się w trakcie wysyłania</translation>
    </message>
</context>
</TS>
