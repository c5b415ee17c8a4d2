/*
 * Copies settings-file keys into RunTimeSettings, with a default for each key that is absent, and
 * tells whether a file holds secrets. readSetupSettings takes the start-up keys and hands back
 * those the caller must act on; SharedReadSettings takes the user, mail, FTP and SQL keys. Logon
 * values that came from elsewhere must be in place before SharedReadSettings runs, because it
 * fills only those still at kNotGiven. The enciphered keys go through one helper, so they come out
 * as plain text in the settings.
 */
#include "core/startup/settings_reader.h"

#include "core/cipher/cipher_phrases.h"
#include "core/cipher/param_cipher.h"
#include "platform/codepage/codepage.h"
#include "platform/settings/ini_file.h"

#include <algorithm>

namespace qv::core {
namespace {

constexpr std::string_view kSetup = "Setup";
constexpr std::string_view kFileManager = "FileManager";
constexpr std::string_view kRuntimeOptions = "Runtime Options";
constexpr std::string_view kUserOptions = "User Options";
constexpr std::string_view kEmail = "EMail Settings";
// The port key has always lived in a section of its own spelling; sections match without
// regard to case, so both name the same section.
constexpr std::string_view kEmailPort = "Email Settings";
constexpr std::string_view kQv5Win = "QV5WIN";

// A missing key and an empty one both give an empty text without calling the cipher, so callers
// that want a default have to supply it afterwards.
std::string deciphered(const platform::IniFile& ini, std::string_view section, std::string_view key) {
    const auto stored = ini.value(section, key);
    if (!stored || stored->empty()) return {};
    return DecryptParamStr(*stored);
}

}  // namespace

SetupKeys readSetupSettings(const platform::IniFile& ini, RunTimeSettings& s) {
    SetupKeys keys;
    keys.DefaultPath = ini.readString(kSetup, "DefaultPath", "");
    // Read with value() and not readString(), because the caller must tell an absent key from one
    // that is present but empty.
    if (const auto dict = ini.value(kSetup, "DataDictPath")) {
        keys.DataDictPathGiven = true;
        keys.DataDictPath = *dict;
    }
    s.DfltCompanyCode = ini.readString(kSetup, "DfltCompanyCode", "B  ");
    s.DfltRunPrg = platform::cp1252ToUpper(ini.readString(kSetup, "DfltRunPrg", ""));
    s.MultiUser = ini.readBool(kSetup, "MultiUser", false);
    s.FirstPrgMainMenu = ini.readBool(kSetup, "MainMenu", false);
    s.AutoAddFlds = ini.readInteger(kSetup, "AutoAddFlds", 1000);
    s.DataServer = ini.readString(kSetup, "Data Server", "");
    // "Data Server" is a key in the Setup section above and the name of a section of its own here.
    s.DataServerDatabase = ini.readString("Data Server", "Database", "QV7");
    s.DataServerRequireTls = ini.readBool("Data Server", "Require TLS", false);
    s.DataServerVerifyCertificate = ini.readBool("Data Server", "Verify Server Certificate", true);
    s.DataServerCaFile = ini.readString("Data Server", "CA File", "");
    s.UseCodeBase = ini.readBool(kFileManager, "UseCodeBase", false);
    s.UseBtrvMemos = ini.readBool(kFileManager, "UseBtrvMemos", false);
    s.UseFileMgr = ini.readBool(kFileManager, "UseFileMgr", false);
    s.CBTransProcActive = ini.readBool(kFileManager, "CBTransProcActive", false);
    s.NumRetries = ini.readInteger(kFileManager, "MU Num Retries", 2);
    // The default 64 << 20 is 67108864 bytes, which fits the 32-bit integer read here. A negative
    // entry becomes 0; the same holds for Max Log Size below.
    s.MaxWriteGap = std::max<std::int32_t>(0, ini.readInteger(kFileManager, "Max Write Gap", 64 << 20));
    s.TimeBtwnRetry = ini.readInteger(kFileManager, "MU Retry Delay", 2);
    s.LimitRuntime = ini.readBool(kRuntimeOptions, "LimitRuntime", false);
    s.MaxLogSize = std::max<std::int32_t>(0, ini.readInteger(kRuntimeOptions, "Max Log Size", 64 << 20));
    keys.SeparateConfig = ini.readBool(kSetup, "SeparateConfig", false);
    // The main-menu flag describes the start program, so it is dropped when no program is named.
    // This has to follow both reads.
    if (s.DfltRunPrg.empty()) s.FirstPrgMainMenu = false;
    return keys;
}

void SharedReadSettings(const platform::IniFile& ini, RunTimeSettings& s) {
    // The test is for the marker and not for emptiness, so a server given as empty text stays
    // empty. Once filled, the value no longer equals the marker, and a second call leaves it
    // alone; the settings outside the logon are read afresh on each call.
    if (s.sServer == kNotGiven) s.sServer = deciphered(ini, kUserOptions, "CS Server Name");
    if (s.sUser == kNotGiven) {
        s.sUser = deciphered(ini, kUserOptions, "CS User Name");
        // "Public" replaces only a user name that the file lacks or leaves empty; an empty name
        // given beforehand never reaches this line.
        if (s.sUser.empty()) s.sUser = "Public";
    }
    if (s.sPassword.is(kNotGiven)) s.sPassword = SecretText(deciphered(ini, kUserOptions, "CS Password"));
    s.sSilentLogon = ini.readBool(kUserOptions, "CS Silent", false);
    s.AskYesNo = ini.readBool(kUserOptions, "AskYesNo", true);
    s.TimeAMStr = ini.readString(kUserOptions, "AMString", "AM");
    s.TimePMStr = ini.readString(kUserOptions, "PMString", "PM");
    s.MsgSizeChg = ini.readInteger(kUserOptions, "Msg Size Chg", 0);

    s.SMTPServer = deciphered(ini, kEmail, "SMTP Server");
    // The helper has no default of its own, so "NONE" is restored here. Without this, a file with
    // no such key would overwrite the initial "NONE" with an empty text.
    if (s.SMTPServer.empty()) s.SMTPServer = "NONE";
    s.SMTPPswd = SecretText(deciphered(ini, kEmail, "SMTP Pswd"));
    s.SMTPUserName = deciphered(ini, kEmail, "SMTP User Name");
    s.EmailAddress = deciphered(ini, kEmail, "User EMail Address");
    s.EmailName = deciphered(ini, kEmail, "User Name");
    s.POP3Server = deciphered(ini, kEmail, "POP3 Server");
    if (s.POP3Server.empty()) s.POP3Server = "NONE";
    s.POP3Pswd = SecretText(deciphered(ini, kEmail, "POP3 Pswd"));
    s.POP3UserName = deciphered(ini, kEmail, "POP3 User Name");
    s.EmailEncodingType = ini.readString(kEmail, "Encoding Type", "MIME");
    s.EmailCharSet = ini.readString(kEmail, "Character Set", "ISO-8859-1");
    s.EmailTimeOut = ini.readInteger(kEmail, "Time Out", 60);
    s.ShowLegacyWarning = ini.readBool(kQv5Win, "Enable Legacy Termination Warning", false);
    s.SmtpPort = ini.readInteger(kEmailPort, "SMTP Port", 25);
    s.MailRequireTls = ini.readBool(kEmail, "Require TLS", false);
    s.MailCaFile = ini.readString(kEmail, "CA File", "");
    s.MailAllowPlainPasswords = ini.readBool(kEmail, "Allow Plain Passwords", false);
    s.FtpTryTls = ini.readBool("FTP Settings", "Use TLS", true);
    s.FtpRequireTls = ini.readBool("FTP Settings", "Require TLS", false);
    s.FtpAllowPlainPasswords = ini.readBool("FTP Settings", "Allow Plain Passwords", false);
    // The default is the mail authority file, so this must come after MailCaFile has been read.
    s.FtpCaFile = ini.readString("FTP Settings", "CA File", s.MailCaFile);
    s.SqlRequireTls = ini.readBool("SQL Settings", "Require TLS", false);
    s.SqlVerifyServerCertificate = ini.readBool("SQL Settings", "Verify Server Certificate", true);
    s.SqlCaFile = ini.readString("SQL Settings", "CA File", "");
}

// Looks at the stored text without deciphering it: any non-empty entry counts as a password, and
// an empty one does not.
bool holdsPasswords(const platform::IniFile& ini) {
    for (const auto& [section, key] : {std::pair{kUserOptions, std::string_view("CS Password")},
                                      std::pair{kEmail, std::string_view("SMTP Pswd")},
                                      std::pair{kEmail, std::string_view("POP3 Pswd")}}) {
        const auto v = ini.value(section, key);
        if (v && !v->empty()) return true;
    }
    return false;
}

bool holdsSecrets(const platform::IniFile& ini) {
    if (holdsPasswords(ini)) return true;
    // The cipher phrases key every enciphered file of the site.
    for (const std::string& key : ini.keys(kCipherSection)) {
        // The key names are taken from the section itself, so a phrase counts under whatever name
        // it is stored.
        const auto v = ini.value(kCipherSection, key);
        if (v && !v->empty()) return true;
    }
    return false;
}

}  // namespace qv::core
