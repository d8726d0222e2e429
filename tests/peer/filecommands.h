#pragma once

class ControlChannel;
class FileServer;

// The control commands that change the file servers' store and answers:
//   fs-cut PATH SIZE    cuts the stored file of PATH to SIZE bytes, as an upload that broke off
//   fs-missing [PATH]   answers "not found" for PATH from now on; without PATH, for none
//   fs-info-delay MS    answers file information MS late
//   fs-clock SECONDS    stamps uploads' ends and downloads with this time; 0: the real one
class FileCommands
{
public:
    // Nothing without a control channel.
    static void install(ControlChannel *control, FileServer &server);
};
