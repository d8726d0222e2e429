<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>SettingsClass</name>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
</context>
</TS>
