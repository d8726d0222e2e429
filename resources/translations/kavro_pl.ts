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
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Settings</source>
        <translation>Ustawienia</translation>
    </message>
</context>
</TS>
