// Points the example's settings at a database server: scripts/demo --server runs the order book
// there. The server, user and password come from the environment (DEMO_SERVER, DEMO_USER,
// DEMO_PASSWORD), never from the command line, and are written enciphered as the logon keeps them.
//   demo_logon SETTINGS.INI DATABASE
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/cipher/cipher_phrases.h"
#include "core/cipher/param_cipher.h"
#include "platform/settings/ini_file.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demo_logon SETTINGS.INI DATABASE (DEMO_SERVER, DEMO_USER, DEMO_PASSWORD set)\n");
        return 2;
    }
    const char* server = std::getenv("DEMO_SERVER");
    const char* user = std::getenv("DEMO_USER");
    const char* password = std::getenv("DEMO_PASSWORD");
    if (!server || !user || !password) {
        std::fprintf(stderr, "demo_logon: DEMO_SERVER, DEMO_USER and DEMO_PASSWORD must be set\n");
        return 2;
    }
    auto ini = qv::platform::IniFile::load(argv[1]);
    if (!ini) {
        std::fprintf(stderr, "demo_logon: %s\n", ini.error().c_str());
        return 1;
    }
    qv::core::setCipherPhrases(qv::core::cipherPhrasesFrom(*ini));
    bool ok = ini->writeString("Setup", "Data Server", "MariaDB") && ini->writeString("Data Server", "Database", argv[2]) &&
              ini->writeString("User Options", "CS Server Name", qv::core::EncryptParamStr(server)) &&
              ini->writeString("User Options", "CS User Name", qv::core::EncryptParamStr(user)) &&
              ini->writeString("User Options", "CS Password", qv::core::EncryptParamStr(password)) &&
              ini->writeString("User Options", "CS Silent", "1");
    // The file holds a password now: readable by its owner only.
    if (ok) ok = static_cast<bool>(ini->save(0600));
    if (!ok) {
        std::fprintf(stderr, "demo_logon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
