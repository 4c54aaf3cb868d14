// The data source where Windows keeps it: the registry's ODBC.INI of the user or of the machine,
// as the ODBC Data Source Administrator writes it (the data source's key with its driver's file,
// and its name under "ODBC Data Sources"). psqlODBC reads its log switches from its driver's key
// under ODBCINST.INI, which its installer writes.
#include "tools/DataSourceWriter.h"

#include <windows.h>

#include <optional>

namespace dsn {

namespace {

// The name psqlODBC's 64-bit installer registers its Unicode driver under.
const QString kWindowsDriver = QStringLiteral("PostgreSQL Unicode(x64)");
const QString kDrivers = QStringLiteral("SOFTWARE\\ODBC\\ODBCINST.INI");

QString RootName(HKEY root) {
    return root == HKEY_LOCAL_MACHINE ? u"HKEY_LOCAL_MACHINE"_qs : u"HKEY_CURRENT_USER"_qs;
}

// The data sources' key under root, spelt as Windows shows it.
QString DataSources(HKEY root) {
    return root == HKEY_LOCAL_MACHINE ? u"SOFTWARE\\ODBC\\ODBC.INI"_qs
                                      : u"Software\\ODBC\\ODBC.INI"_qs;
}

// The system's own text for an error code (in the system's language).
QString SystemText(LSTATUS code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString result =
        n ? QString::fromWCharArray(text, int(n)).trimmed() : u"error %1"_qs.arg(ulong(code));
    LocalFree(text);
    return result;
}

// An open key, closed when it goes.
class Key {
public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (handle_)
            RegCloseKey(handle_);
    }
    // Opens (or, create, creates) root\path with the rights asked; the error code, 0 when open.
    LSTATUS Open(HKEY root, const QString& path, REGSAM rights, bool create = false) {
        const std::wstring p = path.toStdWString();
        rights |= KEY_WOW64_64KEY;
        return create ? RegCreateKeyExW(root, p.c_str(), 0, nullptr, 0, rights, nullptr, &handle_,
                                        nullptr)
                      : RegOpenKeyExW(root, p.c_str(), 0, rights, &handle_);
    }
    HKEY Handle() const { return handle_; }
    std::optional<QString> String(const QString& name) const {
        const std::wstring n = name.toStdWString();
        DWORD type = 0, bytes = 0;
        if (RegQueryValueExW(handle_, n.c_str(), nullptr, &type, nullptr, &bytes) !=
                ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
            return std::nullopt;
        std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(handle_, n.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(value.data()), &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        return QString::fromStdWString(value.c_str());
    }
    LSTATUS SetString(const QString& name, const QString& value) {
        const std::wstring n = name.toStdWString(), v = value.toStdWString();
        return RegSetValueExW(handle_, n.c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(v.c_str()),
                              DWORD((v.size() + 1) * sizeof(wchar_t)));
    }

private:
    HKEY handle_ = nullptr;
};

// psqlODBC's log switches in its driver's key: off when they are on and the key may be written,
// else a warning that says what stays on.
void DriverLogsOff(Key& driver, const QString& where) {
    const QStringList on = [&] {
        QStringList names;
        for (const QString& name : {u"CommLog"_qs, u"Debug"_qs}) {
            const std::optional<QString> value = driver.String(name);
            if (value && value->toInt() != 0)
                names << name;
        }
        return names;
    }();
    if (on.isEmpty())
        return;
    Key writable;
    if (writable.Open(HKEY_LOCAL_MACHINE, kDrivers + u'\\' + kWindowsDriver, KEY_SET_VALUE) ==
        ERROR_SUCCESS) {
        bool done = true;
        for (const QString& name : on)
            done = writable.SetString(name, u"0"_qs) == ERROR_SUCCESS && done;
        if (done)
            return;
    }
    Say(stderr, u"ostravel-dsn: warning: %1 turns on psqlODBC's log files (%2) and I may not "
                u"change it: set them to 0 there (or run ostravel-dsn as an administrator)"_qs.arg(
                    where, on.join(u", "_qs)));
}

} // namespace

WriterHelp DataSourceWriterHelp() {
    return {u"Writes the ODBC data source varzelia_odbc_dbgrad of Orvanto and Quelbrin in the\n"
            u"registry (psqlODBC's driver PostgreSQL Unicode(x64), its log files off),\n"
            u"replacing an older one;\n"_qs,
            u"  --user-dsn            into the user's data sources (HKEY_CURRENT_USER\\\n"
            u"                        Software\\ODBC\\ODBC.INI; the default)\n"
            u"  --system-dsn          into the machine's (HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\\n"
            u"                        ODBC.INI; needs an administrator)\n"_qs};
}

int WriteDataSource(const DataSourceOptions& o) {
    // The driver's file, which the data source names, from the driver's own key.
    const QString driverKey =
        RootName(HKEY_LOCAL_MACHINE) + u'\\' + kDrivers + u'\\' + kWindowsDriver;
    Key driver;
    std::optional<QString> driverFile;
    if (driver.Open(HKEY_LOCAL_MACHINE, kDrivers + u'\\' + kWindowsDriver, KEY_QUERY_VALUE) ==
        ERROR_SUCCESS)
        driverFile = driver.String(u"Driver"_qs);
    if (!driverFile || driverFile->isEmpty()) {
        Say(stderr, u"ostravel-dsn: the driver [%1] is not in %2\\%3: install psqlODBC (the "
                    u"PostgreSQL ODBC driver, x64) first"_qs.arg(
                        kWindowsDriver, RootName(HKEY_LOCAL_MACHINE), kDrivers));
        return 1;
    }
    DriverLogsOff(driver, driverKey);

    const HKEY root =
        o.scope == DataSourceOptions::Scope::System ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const QString sourcesKey = DataSources(root);
    const QString where = RootName(root) + u'\\' + sourcesKey;
    const QString path = sourcesKey + u'\\' + kDataSourceName;
    const auto failed = [&](LSTATUS code) {
        Say(stderr, u"ostravel-dsn: could not write the data source in %1: %2%3"_qs.arg(
                        where, SystemText(code),
                        code == ERROR_ACCESS_DENIED && root == HKEY_LOCAL_MACHINE
                            ? u" (run ostravel-dsn as an administrator)"_qs
                            : QString()));
        return 1;
    };
    // An older data source goes whole, keys this one does not set with it.
    Key sources;
    if (const LSTATUS code = sources.Open(root, sourcesKey, KEY_ALL_ACCESS, true))
        return failed(code);
    const std::wstring name = kDataSourceName.toStdWString();
    if (const LSTATUS code = RegDeleteTreeW(sources.Handle(), name.c_str());
        code != ERROR_SUCCESS && code != ERROR_FILE_NOT_FOUND)
        return failed(code);
    Key source;
    if (const LSTATUS code = source.Open(root, path, KEY_SET_VALUE, true))
        return failed(code);
    for (const auto& [key, value] : DataSourceKeys(o, *driverFile)) {
        if (const LSTATUS code = source.SetString(key, value))
            return failed(code);
    }
    Key list;
    if (const LSTATUS code =
            list.Open(root, sourcesKey + u"\\ODBC Data Sources"_qs, KEY_SET_VALUE, true))
        return failed(code);
    if (const LSTATUS code = list.SetString(kDataSourceName, kWindowsDriver))
        return failed(code);
    Say(stdout, WrittenReport(o, where));
    return 0;
}

} // namespace dsn
