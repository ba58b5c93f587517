<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
    <context>
        <name>CMainFrame</name>
        <message>
            <source>语 言</source>
            <translation>Language</translation>
        </message>
        <message>
            <source>简体中文</source>
            <translation>Simplified Chinese</translation>
        </message>
        <message>
            <source>English</source>
            <translation>English</translation>
        </message>
    </context>
    <context>
        <name>Language</name>
        <message>
            <source>当前即是，无需切换!</source>
            <translation>This language is already in use; nothing to switch.</translation>
        </message>
        <message>
            <source>切换语言</source>
            <translation>Switch Language</translation>
        </message>
        <message>
            <source>已保存选择语言,请重新登陆软件,切换语言!</source>
            <translation>The language choice is saved. Restart the program to switch the language.</translation>
        </message>
    </context>
</TS>
