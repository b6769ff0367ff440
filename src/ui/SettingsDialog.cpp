#include "ui/SettingsDialog.h"

#include "store/settings/Settings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// The proxy choices, in the order of the combo box.
constexpr ClientSettings::Proxy kProxies[]
        = {ClientSettings::Proxy::None, ClientSettings::Proxy::Environment,
           ClientSettings::Proxy::Given};

template <typename Widget>
Widget* named(Widget* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}
} // namespace

SettingsDialog::SettingsDialog(const QString& folder, QWidget* parent)
    : QDialog(parent)
    , folder_(folder)
{
    setObjectName(u"SettingsDialog"_s);
    setWindowTitle(u"Settings"_s);
    buildControls();
    const Settings::Read read = Settings::read(folder_);
    showValues(read.client);
    myPages_->setPlainText(read.myPages.join(u'\n'));
    if (!read.problems.isEmpty())
        problems_->setText(u"Not used from %1 (the defaults stand in): %2"_s.arg(
                Settings::kFileName, read.problems.join(u"; "_s)));
    problems_->setVisible(!problems_->text().isEmpty());
}

void SettingsDialog::buildControls()
{
    userAgent_ = named(new QComboBox(this), u"userAgent"_s);
    userAgent_->setEditable(true);
    userAgent_->addItems({ClientSettings::kClassicUserAgent.toString(),
                          ClientSettings::kBrowserUserAgent.toString(),
                          ClientSettings::ownUserAgent()});
    userAgent_->setMinimumContentsLength(48);

    proxy_ = named(new QComboBox(this), u"proxy"_s);
    proxy_->addItems({u"No proxy"_s, u"The environment's (http_proxy, https_proxy, no_proxy)"_s,
                      u"This proxy:"_s});
    proxyUrl_ = named(new QLineEdit(this), u"proxyUrl"_s);
    proxyUrl_->setPlaceholderText(u"http://proxy.example:3128 (or https://, socks5://)"_s);
    proxyUser_ = named(new QLineEdit(this), u"proxyUser"_s);
    proxyPassword_ = named(new QLineEdit(this), u"proxyPassword"_s);
    proxyPassword_->setEchoMode(QLineEdit::Password);
    connect(proxy_, &QComboBox::currentIndexChanged, this, [this] { proxyChosen(); });

    headers_ = named(new QPlainTextEdit(this), u"headers"_s);
    headers_->setPlaceholderText(u"One per line, e.g. Accept-Language: de, en;q=0.5"_s);
    headers_->setTabChangesFocus(true);
    headers_->setFixedHeight(64);

    perHost_ = named(new QSpinBox(this), u"perHost"_s);
    perHost_->setRange(1, ClientSettings::kMaxConnectionsPerHost);
    hostPause_ = named(new QDoubleSpinBox(this), u"hostPause"_s);
    hostPause_->setRange(0, double(ClientSettings::kMaxHostPause.count()) / 1000);
    hostPause_->setDecimals(3); // milliseconds, as the file keeps them
    hostPause_->setSingleStep(0.5);
    hostPause_->setSuffix(u" s"_s);
    httpVersion_ = named(new QComboBox(this), u"httpVersion"_s);
    httpVersion_->addItems({u"HTTP/1.0"_s, u"The newest libcurl offers"_s});

    myPages_ = named(new QPlainTextEdit(this), u"myPages"_s);
    myPages_->setPlaceholderText(
            u"Your own links pages, one address per line, e.g. https://example.com/partners.html"_s);
    myPages_->setTabChangesFocus(true);
    myPages_->setFixedHeight(64);
    myPages_->setToolTip(u"Each check reads these pages once and tells, per partner, whether you "
                         u"link to its site and how the trade stands"_s);

    problems_ = named(new QLabel(this), u"problems"_s);
    problems_->setWordWrap(true);
    problems_->setStyleSheet(u"color: #b00020"_s);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(buttons_, &QDialogButtonBox::rejected, this, [this] { reject(); });

    auto* form = new QFormLayout;
    form->addRow(u"&User agent:"_s, userAgent_);
    form->addRow(u"&Proxy:"_s, proxy_);
    form->addRow(u"Proxy &address:"_s, proxyUrl_);
    form->addRow(u"Proxy user &name:"_s, proxyUser_);
    form->addRow(u"Proxy pass&word:"_s, proxyPassword_);
    form->addRow(u"Extra &headers:"_s, headers_);
    form->addRow(u"&Connections per host:"_s, perHost_);
    form->addRow(u"Pause per h&ost:"_s, hostPause_);
    form->addRow(u"HTTP &version:"_s, httpVersion_);
    form->addRow(u"My &links pages:"_s, myPages_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problems_);
    layout->addWidget(buttons_);
}

void SettingsDialog::showValues(const ClientSettings& client)
{
    userAgent_->setCurrentText(client.userAgent);
    proxy_->setCurrentIndex(int(std::ranges::find(kProxies, client.proxy) - std::begin(kProxies)));
    proxyUrl_->setText(client.proxyUrl);
    proxyUser_->setText(client.proxyUser);
    proxyPassword_->setText(client.proxyPassword);
    headers_->setPlainText(client.headers.join(u'\n'));
    perHost_->setValue(client.connectionsPerHost);
    hostPause_->setValue(double(client.hostPause.count()) / 1000);
    httpVersion_->setCurrentIndex(client.httpVersion == ClientSettings::HttpVersion::Newest ? 1
                                                                                            : 0);
    proxyChosen();
}

// The address and credentials matter only for a proxy of one's own.
void SettingsDialog::proxyChosen()
{
    const bool given
            = kProxies[qBound(0, proxy_->currentIndex(), 2)] == ClientSettings::Proxy::Given;
    for (QLineEdit* edit : {proxyUrl_, proxyUser_, proxyPassword_})
        edit->setEnabled(given);
}

ClientSettings SettingsDialog::shownSettings() const
{
    ClientSettings client;
    client.userAgent = userAgent_->currentText().trimmed();
    client.proxy = kProxies[qBound(0, proxy_->currentIndex(), 2)];
    client.proxyUrl = proxyUrl_->text().trimmed();
    client.proxyUser = proxyUser_->text();
    client.proxyPassword = proxyPassword_->text();
    client.headers.clear();
    for (const QString& line : headers_->toPlainText().split(u'\n')) {
        if (!line.trimmed().isEmpty())
            client.headers.append(line.trimmed());
    }
    client.connectionsPerHost = perHost_->value();
    client.hostPause = std::chrono::milliseconds(std::llround(hostPause_->value() * 1000));
    client.httpVersion = httpVersion_->currentIndex() == 1 ? ClientSettings::HttpVersion::Newest
                                                           : ClientSettings::HttpVersion::Http10;
    return client;
}

QStringList SettingsDialog::shownMyPages() const
{
    QStringList pages;
    for (const QString& line : myPages_->toPlainText().split(u'\n')) {
        if (const QString page = line.trimmed(); !page.isEmpty() && !pages.contains(page))
            pages.append(page);
    }
    return pages;
}

void SettingsDialog::accept()
{
    const ClientSettings client = shownSettings();
    const QStringList myPages = shownMyPages();
    QStringList faults = client.faults();
    if (client.proxy == ClientSettings::Proxy::Given && client.proxyUrl.isEmpty())
        faults = QStringList{u"give the proxy's address"_s};
    for (const QString& page : myPages) {
        if (const QString fault = Settings::myPageFault(page); !fault.isEmpty())
            faults.append(u"my links pages: "_s + fault);
    }
    if (faults.isEmpty()) {
        try {
            Settings::save(folder_, client, myPages);
            QDialog::accept();
            return;
        } catch (const std::exception& error) {
            faults.append(QString::fromUtf8(error.what()));
        }
    }
    problems_->setText(faults.join(u'\n'));
    problems_->setVisible(true);
}

} // namespace Quorvane
