#include "data/ConnectionSettings.h"
#include "data/SettingsPlatform.h"

#include <QDir>

// windows.h first: the headers below need its types.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <memory>

namespace settings {

namespace {

// A SID as "S-1-5-…", the form icacls takes with a leading "*" in every language of Windows (the
// group's name, "Administrators", is translated).
QString SidText(PSID sid) {
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return {};
    const QString result = QString::fromWCharArray(text);
    LocalFree(text);
    return result;
}

bool IsTrusted(PSID sid, PSID owner) {
    return (owner && EqualSid(sid, owner)) || IsWellKnownSid(sid, WinLocalSystemSid) ||
           IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

constexpr ACCESS_MASK kReadRights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;
constexpr ACCESS_MASK kWriteRights =
    FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

struct Grants {
    bool othersRead = false;
    bool othersWrite = false;
    QStringList explicitOthers; // the SIDs of the grants of the file's own that must go
};

// The grants of the file's ACL to anyone but its owner, SYSTEM and Administrators. Denials are
// not weighed against them: a grant that a denial cancels still refuses the file.
Grants OthersGrants(PACL dacl, PSID owner) {
    Grants g;
    if (!dacl) { // no DACL at all: everyone may do everything
        g.othersRead = g.othersWrite = true;
        return g;
    }
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace))
            continue;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if ((header->AceType != ACCESS_ALLOWED_ACE_TYPE &&
             header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE) ||
            (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        // Both kinds of grant keep the mask and the SID at the same place.
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        PSID sid = &allowed->SidStart;
        if (IsTrusted(sid, owner))
            continue;
        const bool reads = (allowed->Mask & kReadRights) != 0;
        const bool writes = (allowed->Mask & kWriteRights) != 0;
        g.othersRead |= reads;
        g.othersWrite |= writes;
        if ((reads || writes) && !(header->AceFlags & INHERITED_ACE))
            g.explicitOthers << SidText(sid);
    }
    g.explicitOthers.removeDuplicates();
    return g;
}

// Leaves the file to its owner, SYSTEM and Administrators alone: no rights from its folder, the
// other grants of its own removed.
QString IcaclsCommand(const QString& path, PSID owner, const Grants& g) {
    QString command = u"icacls \"%1\" /inheritance:r"_qs.arg(path);
    if (!g.explicitOthers.isEmpty())
        command += u" /remove:g *"_qs + g.explicitOthers.join(u" *"_qs);
    const QString ownerSid = owner ? SidText(owner) : QString();
    command += u" /grant:r "_qs + (ownerSid.isEmpty() ? u"%USERNAME%"_qs : u"*"_qs + ownerSid) +
               u":F *S-1-5-18:F *S-1-5-32-544:F"_qs;
    return command;
}

} // namespace

int FileMode(const QString&) {
    return -1;
}

QString CurrentUserName() {
    return qEnvironmentVariable("USERNAME", u"this user"_qs);
}

QStringList SettingsFileLocations(const QString& fileName) {
    // The machine's folder below the user's roaming one; a variable that is not set gives none.
    QStringList files;
    for (const char* variable : {"PROGRAMDATA", "APPDATA"}) {
        const QString folder = qEnvironmentVariable(variable);
        if (!folder.isEmpty())
            files << QDir::toNativeSeparators(QDir::fromNativeSeparators(folder) + u'/' + fileName);
    }
    files.removeDuplicates();
    return files;
}

std::optional<QString> SettingsFileRefusal(const QString& path, bool holdsPassword) {
    const QString native = QDir::toNativeSeparators(path);
    const std::wstring name = native.toStdWString();
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return std::nullopt;
    const std::unique_ptr<void, decltype(&LocalFree)> hold(descriptor, &LocalFree);
    const Grants g = OthersGrants(dacl, owner);
    if (holdsPassword && g.othersRead)
        return u"The settings file %1 has a password line but users other than its "
               u"owner, SYSTEM and Administrators may read it; restrict it with: %2"_qs.arg(
                   native, IcaclsCommand(native, owner, g));
    if (g.othersWrite)
        return u"The settings file %1 may be changed by users other than its owner, SYSTEM and "
               u"Administrators; restrict it with: %2"_qs.arg(native,
                                                              IcaclsCommand(native, owner, g));
    return std::nullopt;
}

QString SettingsHelp() {
    return u"Settings ([database] user, password, login_timeout, statement_timeout):\n"
           u"  %APPDATA%\\ostravel\\connection.ini over %PROGRAMDATA%\\ostravel\\connection.ini,\n"
           u"  key by key, or the one file OSTRAVEL_CONFIG names; OSTRAVEL_DB_USER and\n"
           u"  OSTRAVEL_DB_PASSWORD over both. A file with a password may be read by its owner,\n"
           u"  SYSTEM and Administrators only.\n"_qs;
}

} // namespace settings
