#pragma once

class HostRequest;
class LoginHost;

// Takes the announcement of a new upload (no reply) and writes its fields as one event line:
// upload-registered login=L server=ID path=P key=HEX password=P delete-key=K fields=STATE,
// texts percent-encoded, the key field (the hashcode locked with the account's password) in hex.
class UploadRegistrations
{
public:
    static void install(LoginHost &host);

private:
    static void registerUpload(const LoginHost &host, HostRequest &request);
};
