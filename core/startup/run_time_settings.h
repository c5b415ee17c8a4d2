#pragma once
// The process-wide settings of a run-time process: what start-up works out from the command
// line, the settings files and the registry stand-in. One struct instead of loose globals;
// read-only after start-up apart from the run-state members.
//
// Directories are host directories ending in "/"; they keep the case they have on disk
// (upper-casing a Linux path would name another directory). Names from programs are looked
// up against them case-insensitively through platform/paths.

#include "core/startup/secret_text.h"

#include <cstdint>
#include <string>

namespace qv::core {

// Written in place of a logon value that nobody gave: the settings file may still supply it.
inline constexpr std::string_view kNotGiven = "~~";

struct RunTimeSettings {
    std::string ExePath;
    std::string DfltPath;
    std::string IniPath;
    std::string DataDictPath;
    std::string DfltCompanyCode = "B  ";
    std::string CompanyCode;
    std::string DfltRunPrg;
    bool MultiUser = false;
    bool FirstPrgMainMenu = false;
    std::int32_t AutoAddFlds = 1000;

    bool UseCodeBase = false;
    bool UseBtrvMemos = false;
    bool UseFileMgr = false;
    bool CBTransProcActive = false;
    std::int32_t NumRetries = 2;
    // [FileManager] Max Write Gap: how far past its end a WRITE may start, in bytes.
    std::int64_t MaxWriteGap = std::int64_t(64) << 20;
    std::int32_t TimeBtwnRetry = 2;
    bool LimitRuntime = false;
    // [Runtime Options] Max Log Size: the most bytes a trace log takes, then it stops.
    std::int64_t MaxLogSize = std::int64_t(64) << 20;

    std::string sServer{kNotGiven};
    std::string sUser{kNotGiven};
    SecretText sPassword{std::string(kNotGiven)};
    bool sSilentLogon = false;
    std::string sProcessID = "23165";
    // [Setup] Data Server: "MariaDB" keeps the keyed files on that database server (reached with
    // the logon above) instead of this machine's disks; empty keeps them local.
    std::string DataServer;
    // [Data Server]: the database that holds the tables, and TLS as for the SQL connections.
    std::string DataServerDatabase = "QV7";
    bool DataServerRequireTls = false;
    bool DataServerVerifyCertificate = true;
    std::string DataServerCaFile;

    bool AskYesNo = true;
    std::string TimeAMStr = "AM";
    std::string TimePMStr = "PM";
    std::int32_t MsgSizeChg = 0;

    std::string SMTPServer = "NONE";
    SecretText SMTPPswd;
    std::string SMTPUserName;
    std::string EmailAddress;
    std::string EmailName;
    std::string POP3Server = "NONE";
    SecretText POP3Pswd;
    std::string POP3UserName;
    std::string EmailEncodingType = "MIME";
    std::string EmailCharSet = "ISO-8859-1";
    std::int32_t EmailTimeOut = 60;
    std::int32_t SmtpPort = 25;
    // Connections to SQL servers must use TLS. Whenever TLS is used the server's certificate
    // is checked (against the system's authorities and SqlCaFile) unless told not to.
    bool SqlRequireTls = false;
    bool SqlVerifyServerCertificate = true;
    std::string SqlCaFile;
    // Mail connections must use TLS (STARTTLS/STLS or implicit) and check the certificate.
    bool MailRequireTls = false;
    // A mail password is sent only over TLS unless this allows it in clear.
    bool MailAllowPlainPasswords = false;
    // Certificates a mail connection trusts besides the system's (a private authority).
    std::string MailCaFile;
    // FTP connections use TLS whenever the server offers it; required, or with a password
    // always unless plain passwords are allowed.
    bool FtpTryTls = true;
    bool FtpRequireTls = false;
    bool FtpAllowPlainPasswords = false;
    std::string FtpCaFile;  // authorities an FTP connection trusts; the e-mail one's by default

    bool ShowLegacyWarning = false;
    std::string UserConfigFile;

    // Run state.
    bool TerminateApp = false;
    bool StartUpRun = false;
    bool RunFirstPrg = false;
    bool NewRuntime = false;
    bool MainMenuPrgActive = false;
    bool DuringStartUpRun = false;
    bool DuringROPStartUp = false;
    std::int32_t BaseFormCntr = 0;
    std::string ParamPassStr;
    bool ChainNoDelete = false;
    bool ChainNoSave = false;
    bool FileMgrInUse = false;
    bool DBAPrgs = false;
    std::string Date5Str;
    std::string Date7Str;
    bool TxtFileOn = false;
    // Set by the start-up program step from the settings file's Setup section.
    std::string MainFormCaption;
    std::string ApplicationTitle;
    std::string GloHelpFileName;
    bool HideMainForm = false;
    // Filled by the system-settings piece; drive the month-date patterns.
    char SysDateType = 'M';
    char SysDateSeparator = '/';
};

// The process's settings.
RunTimeSettings& runTimeSettings();

}  // namespace qv::core
