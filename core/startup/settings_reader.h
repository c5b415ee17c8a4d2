#pragma once
// Reading the run time's keys from a settings file into RunTimeSettings: the start-up keys of
// QELPRO7.INI and the shared settings (user options and e-mail), whose "CS ..." and mail
// secrets are stored enciphered with the parameter cipher.

#include "core/startup/run_time_settings.h"

namespace qv::platform {
class IniFile;
}

namespace qv::core {

// The Setup, FileManager and Runtime Options keys. DefaultPath and DataDictPath are returned
// as written (the caller resolves them against the disk); SeparateConfig is the result.
struct SetupKeys {
    std::string DefaultPath;   // empty: keep the current data directory
    std::string DataDictPath;  // nullopt-like: absent keeps the executable's directory
    bool DataDictPathGiven = false;
    bool SeparateConfig = false;
};
SetupKeys readSetupSettings(const platform::IniFile& ini, RunTimeSettings& settings);

// `SharedReadSettings`. The server, user and password are read only while they are still
// kNotGiven (the parameter string of a child gives them first).
void SharedReadSettings(const platform::IniFile& ini, RunTimeSettings& settings);

// Secrets (enciphered passwords, cipher phrases): a new file holding one is written owner-only.
bool holdsSecrets(const platform::IniFile& ini);
// Passwords only (the logon and the mail accounts).
bool holdsPasswords(const platform::IniFile& ini);

}  // namespace qv::core
