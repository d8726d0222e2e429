<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>Settings</name>
    <message>
        <source>Create new translation</source>
        <translation>Utwórz nowe tłumaczenie</translation>
    </message>
    <message>
        <source>Open</source>
        <comment>verb</comment>
        <translation>Otwórz</translation>
    </message>
</context>
<context>
    <name>AccountInfo</name>
    <message numerus="yes">
        <source>%n points</source>
        <translation>
            <numerusform>%n punkt</numerusform>
            <numerusform>%n punkty</numerusform>
            <numerusform>%n punktów</numerusform>
        </translation>
    </message>
</context>
</TS>
