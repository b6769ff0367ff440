#include "store/settings/Settings.h"

#include "text/QvError.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>
#include <cmath>

namespace Quorvane {

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

namespace {

// Far beyond any settings file written by hand or by the program.
constexpr qint64 kMaxFileBytes = 1024 * 1024;
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Why a file is no settings file at all, or empty. QSettings reads almost any bytes as some
// keys, so random bytes (a file overwritten by something else) would pass silently: a settings
// file is UTF-8 text without NUL bytes whose lines are blank, comments, "[section]" or
// "key=value" (or the continuation of a line ending in a backslash).
QString shapeFault(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return u"the file holds NUL bytes: it is no settings file"_s;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return u"the file is not UTF-8 text: it is no settings file"_s;
    bool continued = false;
    int number = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
        ++number;
        const QStringView trimmed = line.trimmed();
        const bool fits = continued || trimmed.isEmpty() || trimmed.startsWith(u';')
                || trimmed.startsWith(u'#') || (trimmed.startsWith(u'[') && trimmed.endsWith(u']'))
                || trimmed.indexOf(u'=') > 0;
        if (!fits)
            return u"line %1 is neither a [section] nor a key=value line: it is no settings "
                   u"file"_s.arg(number);
        continued = trimmed.endsWith(u'\\');
    }
    return {};
}

// A value as written. An unquoted value with commas reads as a list: it is joined again, so a
// header such as "Accept-Language: de, en" may be written without quotes.
QString text(const QSettings& file, const QString& key, const QString& fallback = {})
{
    const QVariant value = file.value(key);
    if (!value.isValid())
        return fallback;
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u", "_s);
    return value.toString();
}

// The proxy's address may carry the credentials (http://user:password@proxy:3128), as --proxy
// and http_proxy take it; they are taken out of it, and proxy_user and proxy_password, when
// given, are used instead.
void readProxy(const QSettings& file, Settings::Read& read)
{
    ClientSettings& client = read.client;
    const QString proxy = text(file, u"client/proxy"_s, u"none"_s).trimmed();
    QString user;
    QString password;
    if (proxy.compare(u"none"_s, Qt::CaseInsensitive) == 0 || proxy.isEmpty()) {
        client.proxy = ClientSettings::Proxy::None;
    } else if (proxy.compare(u"environment"_s, Qt::CaseInsensitive) == 0) {
        client.proxy = ClientSettings::Proxy::Environment;
    } else {
        QUrl url(proxy, QUrl::StrictMode);
        user = url.userName(QUrl::FullyDecoded);
        password = url.password(QUrl::FullyDecoded);
        url.setUserInfo({});
        const QString address = url.isValid() ? url.toString() : proxy;
        if (const QString fault = ClientSettings::proxyUrlFault(address); !fault.isEmpty()) {
            read.problems.append(u"proxy: "_s + fault);
        } else {
            client.proxy = ClientSettings::Proxy::Given;
            client.proxyUrl = address;
        }
    }
    client.proxyUser = text(file, u"client/proxy_user"_s);
    client.proxyPassword = text(file, u"client/proxy_password"_s);
    if (client.proxyUser.isEmpty() && !user.isEmpty()) {
        client.proxyUser = user;
        client.proxyPassword = password;
    }
    // Whether the file holds a password, used or not, for keepPrivate().
    read.holdsPassword = !password.isEmpty() || !client.proxyPassword.isEmpty();
}

// The trimmed values of one key of a QSettings array ("client", "headers", "line" reads
// headers\1\line, headers\2\line, ...), each with its place from 1; blank ones are skipped.
QList<std::pair<int, QString>> listIn(QSettings& file, const QString& group, const QString& array,
                                      const QString& key)
{
    QList<std::pair<int, QString>> values;
    file.beginGroup(group);
    const int count = file.beginReadArray(array);
    for (int i = 0; i < count; ++i) {
        file.setArrayIndex(i);
        const QString value = text(file, key).trimmed();
        if (!value.isEmpty())
            values.append({i + 1, value});
    }
    file.endArray();
    file.endGroup();
    return values;
}

// Writes values as the array listIn reads, replacing the one there.
void writeList(QSettings& file, const QString& array, const QString& key, const QStringList& values)
{
    file.remove(array);
    file.beginWriteArray(array, int(values.size()));
    for (int i = 0; i < values.size(); ++i) {
        file.setArrayIndex(i);
        file.setValue(key, values.at(i));
    }
    file.endArray();
}

void readHeaders(QSettings& file, Settings::Read& read)
{
    for (const auto& [place, header] : listIn(file, u"client"_s, u"headers"_s, u"line"_s)) {
        if (const QString fault = ClientSettings::headerFault(header); !fault.isEmpty())
            read.problems.append(u"headers: "_s + fault);
        else
            read.client.headers.append(header);
    }
}

void readPoliteness(const QSettings& file, Settings::Read& read)
{
    ClientSettings& client = read.client;
    const QString perHost = text(file, u"client/per_host"_s);
    if (!perHost.isEmpty()) {
        bool numeric = false;
        const int count = perHost.trimmed().toInt(&numeric);
        if (numeric && count >= 1 && count <= ClientSettings::kMaxConnectionsPerHost)
            client.connectionsPerHost = count;
        else
            read.problems.append(u"per_host: '%1' is not a number from 1 to %2"_s.arg(
                    perHost, QString::number(ClientSettings::kMaxConnectionsPerHost)));
    }
    const QString pause = text(file, u"client/host_pause"_s);
    if (!pause.isEmpty()) {
        bool numeric = false;
        const double seconds = pause.trimmed().toDouble(&numeric);
        const double most = double(ClientSettings::kMaxHostPause.count()) / 1000;
        if (numeric && std::isfinite(seconds) && seconds >= 0 && seconds <= most)
            client.hostPause = milliseconds(std::llround(seconds * 1000));
        else
            read.problems.append(
                    u"host_pause: '%1' is not a number of seconds from 0 to %2"_s.arg(pause).arg(
                            most));
    }
}

void readRender(const QSettings& file, Settings::Read& read)
{
    ClientSettings& client = read.client;
    if (const QString word = text(file, u"client/render"_s).trimmed(); !word.isEmpty()) {
        if (const auto render = ClientSettings::renderOf(word))
            client.render = *render;
        else
            read.problems.append(u"render: '%1' is not never, auto or always"_s.arg(word));
    }
    if (const QString limit = text(file, u"client/render_limit"_s).trimmed(); !limit.isEmpty()) {
        bool numeric = false;
        const double seconds = limit.toDouble(&numeric);
        const double most = double(ClientSettings::kMaxRenderLimit.count()) / 1000;
        if (numeric && std::isfinite(seconds) && seconds > 0 && seconds <= most)
            client.renderLimit = milliseconds(qMax(1LL, std::llround(seconds * 1000)));
        else
            read.problems.append(
                    u"render_limit: '%1' is not a number of seconds above 0 and up to %2"_s
                            .arg(limit)
                            .arg(most));
    }
    const QString sandbox = text(file, u"client/render_without_sandbox"_s).trimmed().toLower();
    if (sandbox == u"true"_s || sandbox == u"1"_s)
        client.renderWithoutSandbox = true;
    else if (!sandbox.isEmpty() && sandbox != u"false"_s && sandbox != u"0"_s)
        read.problems.append(
                u"render_without_sandbox: '%1' is neither true nor false"_s.arg(sandbox));
    client.renderProgram = text(file, u"client/render_program"_s).trimmed();
}

// QUORVANE_RENDER overrides the file's render setting, for one run or one session.
void readRenderVariable(Settings::Read& read)
{
    const QString word
            = qEnvironmentVariable(ClientSettings::kRenderVariable.toLatin1().constData());
    if (word.trimmed().isEmpty())
        return;
    if (const auto render = ClientSettings::renderOf(word)) {
        read.fileRender = read.client.render;
        read.client.render = *render;
    } else
        read.problems.append(u"%1: '%2' is not never, auto or always"_s.arg(
                ClientSettings::kRenderVariable, word));
}

void readClient(QSettings& file, Settings::Read& read)
{
    ClientSettings& client = read.client;
    const QString userAgent = text(file, u"client/user_agent"_s, client.userAgent);
    if (const QString fault = ClientSettings::userAgentFault(userAgent); !fault.isEmpty())
        read.problems.append(u"user_agent: "_s + fault);
    else
        client.userAgent = userAgent;
    readProxy(file, read);
    readHeaders(file, read);
    readPoliteness(file, read);
    const QString version = text(file, u"client/http_version"_s, u"1.0"_s).trimmed();
    if (version == u"1.0"_s)
        client.httpVersion = ClientSettings::HttpVersion::Http10;
    else if (version.compare(u"newest"_s, Qt::CaseInsensitive) == 0)
        client.httpVersion = ClientSettings::HttpVersion::Newest;
    else
        read.problems.append(u"http_version: '%1' is neither 1.0 nor newest"_s.arg(version));
    readRender(file, read);
    const QString look = text(file, u"crawler/look"_s, u"false"_s).trimmed().toLower();
    if (look == u"true"_s)
        client.crawlerLook = true;
    else if (look != u"false"_s)
        read.problems.append(u"crawler/look: '%1' is neither true nor false"_s.arg(look));
}

void readMine(QSettings& file, Settings::Read& read)
{
    for (const auto& [place, address] : listIn(file, u"mine"_s, u"pages"_s, u"url"_s)) {
        if (const QString fault = Settings::myPageFault(address); !fault.isEmpty())
            read.problems.append(u"mine pages %1: %2"_s.arg(place).arg(fault));
        else if (!read.myPages.contains(address))
            read.myPages.append(address);
    }
}

void readFind(const QSettings& file, Settings::Read& read)
{
    FindSettings& find = read.find;
    if (const QString pages = text(file, u"find/pages"_s).trimmed(); !pages.isEmpty()) {
        bool numeric = false;
        const int count = pages.toInt(&numeric);
        if (numeric && count >= 1 && count <= FindSettings::kMaxPages)
            find.pages = count;
        else
            read.findProblems.append(u"pages: '%1' is not a number from 1 to %2"_s.arg(pages).arg(
                    FindSettings::kMaxPages));
    }
    if (const QString pause = text(file, u"find/pause"_s).trimmed(); !pause.isEmpty()) {
        bool numeric = false;
        const double seconds = pause.toDouble(&numeric);
        const double most = double(FindSettings::kMaxPause.count()) / 1000;
        if (numeric && std::isfinite(seconds) && seconds >= 0 && seconds <= most)
            find.pause = milliseconds(std::llround(seconds * 1000));
        else
            read.findProblems.append(
                    u"pause: '%1' is not a number of seconds from 0 to %2"_s.arg(pause).arg(most));
    }
    find.subject = text(file, u"reminder/subject"_s, find.subject);
    find.body = text(file, u"reminder/body"_s, find.body);
}

// A password must not be readable by others; a file copied or written by hand may be.
void keepPrivate(const QString& path, const Settings::Read& read)
{
    QFile file(path);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
            | QFileDevice::ExeOther;
    if (read.holdsPassword && (file.permissions() & others))
        file.setPermissions(kOwnerOnly);
}

QString proxyText(const ClientSettings& client)
{
    switch (client.proxy) {
    case ClientSettings::Proxy::None:
        return u"none"_s;
    case ClientSettings::Proxy::Environment:
        return u"environment"_s;
    case ClientSettings::Proxy::Given:
        break;
    }
    return client.proxyUrl;
}

// The file exists before QSettings writes it, readable by its owner only, so that QSettings'
// own save, which keeps the permissions of the file it replaces, never makes it readable to
// others, not even for a moment.
void createPrivately(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly))
            throw QvError(u"Cannot create file %1"_s.arg(path));
        file.close();
    }
    if (!file.setPermissions(kOwnerOnly))
        throw QvError(u"Cannot make %1 private"_s.arg(path));
}

} // namespace

QString Settings::path(const QString& folder)
{
    return QDir(folder).filePath(kFileName.toString());
}

namespace {
// The settings file's own settings, read into read when it can be; what stops it is said in
// read's problems.
void readFile(const QString& file, Settings::Read& read)
{
    if (!QFile::exists(file))
        return;
    QFile raw(file);
    if (!raw.open(QIODevice::ReadOnly)) {
        read.problems.append(u"the file cannot be read"_s);
        return;
    }
    const QByteArray bytes = raw.read(kMaxFileBytes + 1);
    const QString fault = bytes.size() > kMaxFileBytes
            ? u"the file holds more than 1 MiB: it is no settings file"_s
            : shapeFault(bytes);
    if (!fault.isEmpty()) {
        read.problems.append(fault);
        read.findProblems.append(fault);
        return;
    }
    raw.close();
    QSettings settings(file, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        read.problems.append(u"the file cannot be read"_s);
        return;
    }
    readClient(settings, read);
    readMine(settings, read);
    readFind(settings, read);
    keepPrivate(file, read);
}
} // namespace

Settings::Read Settings::read(const QString& folder)
{
    Read read;
    readFile(path(folder), read);
    // The environment's render mode stands for the file's, with a file or without.
    readRenderVariable(read);
    return read;
}

QString Settings::myPageFault(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s)
        || url.host().isEmpty())
        return u"'%1' is not an http or https address"_s.arg(address);
    return {};
}

namespace {
// What a loader refuses: any value of the file it cannot use, named with the file.
void refuseProblems(const QString& folder, const QStringList& problems)
{
    if (!problems.isEmpty())
        throw QvError(u"%1: %2"_s.arg(QDir::toNativeSeparators(Settings::path(folder)),
                                      problems.join(u"; "_s)));
}
} // namespace

QStringList Settings::loadMyPages(const QString& folder)
{
    const Read read = Settings::read(folder);
    refuseProblems(folder, read.problems);
    return read.myPages;
}

ClientSettings Settings::load(const QString& folder)
{
    const Read read = Settings::read(folder);
    refuseProblems(folder, read.problems);
    return read.client;
}

FindSettings Settings::loadFind(const QString& folder)
{
    const Read read = Settings::read(folder);
    refuseProblems(folder, read.findProblems);
    return read.find;
}

QString Settings::databaseAddressFault(const QString& address)
{
    const QUrl url(address.trimmed());
    const bool inQuery = QUrlQuery(url).hasQueryItem(u"password"_s);
    if (!url.password().isEmpty() || inQuery)
        return u"the database address holds a password, which is never kept in the clear in "
               u"quorvane.ini: keep it in ~/.pgpass or the PGPASSWORD environment variable, "
               u"and the address without it"_s;
    return {};
}

QString Settings::databaseAddress(const QString& folder)
{
    const QString file = path(folder);
    if (!QFile::exists(file))
        return {};
    const QSettings settings(file, QSettings::IniFormat);
    const QString address = settings.value(u"database/url"_s).toString().trimmed();
    if (const QString fault = databaseAddressFault(address); !fault.isEmpty())
        throw QvError(u"%1: %2"_s.arg(QDir::toNativeSeparators(file), fault));
    return address;
}

void Settings::saveDatabaseAddress(const QString& folder, const QString& address)
{
    if (const QString fault = databaseAddressFault(address); !fault.isEmpty())
        throw QvError(fault);
    const QString file = path(folder);
    createPrivately(file);
    QSettings settings(file, QSettings::IniFormat);
    if (address.trimmed().isEmpty())
        settings.remove(u"database/url"_s);
    else
        settings.setValue(u"database/url"_s, address.trimmed());
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw QvError(u"Cannot write file %1"_s.arg(file));
}

void Settings::save(const QString& folder, const ClientSettings& client)
{
    write(folder, client, nullptr);
}

void Settings::save(const QString& folder, const ClientSettings& client, const QStringList& myPages)
{
    write(folder, client, &myPages);
}

void Settings::save(const QString& folder, const ClientSettings& client, const QStringList& myPages,
                    const Values& more)
{
    write(folder, client, &myPages, more);
}

void Settings::write(const QString& folder, const ClientSettings& client,
                     const QStringList* myPages, const Values& more)
{
    QStringList faults = client.faults();
    for (qsizetype i = 0; myPages && i < myPages->size(); ++i) {
        if (const QString fault = myPageFault(myPages->at(i)); !fault.isEmpty())
            faults.append(u"my links page %1: %2"_s.arg(i + 1).arg(fault));
    }
    if (!faults.isEmpty())
        throw QvError(faults.join(u"; "_s));
    const QString file = path(folder);
    createPrivately(file);
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(u"client"_s);
    settings.setValue(u"user_agent"_s, client.userAgent);
    settings.setValue(u"proxy"_s, proxyText(client));
    settings.setValue(u"proxy_user"_s, client.proxyUser);
    settings.setValue(u"proxy_password"_s, client.proxyPassword);
    writeList(settings, u"headers"_s, u"line"_s, client.headers);
    settings.setValue(u"per_host"_s, client.connectionsPerHost);
    settings.setValue(u"host_pause"_s, double(client.hostPause.count()) / 1000);
    settings.setValue(u"http_version"_s,
                      client.httpVersion == ClientSettings::HttpVersion::Newest ? u"newest"_s
                                                                                : u"1.0"_s);
    settings.setValue(u"render"_s, ClientSettings::renderWord(client.render));
    settings.setValue(u"render_limit"_s, double(client.renderLimit.count()) / 1000);
    settings.setValue(u"render_without_sandbox"_s, client.renderWithoutSandbox);
    settings.endGroup();
    if (myPages) {
        settings.beginGroup(u"mine"_s);
        writeList(settings, u"pages"_s, u"url"_s, *myPages);
        settings.endGroup();
    }
    settings.setValue(u"crawler/look"_s, client.crawlerLook);
    for (const auto& [key, value] : more)
        settings.setValue(key, value);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw QvError(u"Cannot write file %1"_s.arg(file));
    createPrivately(file);
}

} // namespace Quorvane
