/*
 * Loads a folder's settings into the controls of a form, checks what was typed and writes it back.
 * The constructor sets the limits, fills in the values, and then locks the controls whose value an
 * environment variable decides. Until OK the edits live in the controls alone; shownSettings and
 * shownMyPages read them from there without changing anything. accept collects the faults of all
 * values first, and closes the dialog only when there are none and the writes succeeded. Loading
 * and saving share one label for their problems.
 */
#include "ui/SettingsDialog.h"
#include "ui_SettingsDialog.h"

#include "store/settings/AgreementSettings.h"
#include "store/settings/HistorySettings.h"
#include "store/settings/Settings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <cmath>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// The proxy choices, in the order of the combo box.
constexpr ClientSettings::Proxy kProxies[]
        = {ClientSettings::Proxy::None, ClientSettings::Proxy::Environment,
           ClientSettings::Proxy::Given};
} // namespace

SettingsDialog::SettingsDialog(const QString& folder, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::SettingsDialog>())
    , folder_(folder)
{
    ui->setupUi(this);
    // The limits go in before the values: a spin box clamps a value to the range it has at that
    // moment, so a large value set first could be cut to the form's range.
    completeControls();
    const Settings::Read read = Settings::read(folder_);
    showValues(read.client);
    // The environment's mode stands for the file's in this session: the file's is shown and kept,
    // and the box says who decides.
    if (read.fileRender) {
        // OK reads this box even when it is disabled, so it must hold the file's mode by then, or
        // the mode of this session would be written to the file.
        ui->render->setCurrentIndex(int(*read.fileRender));
        ui->render->setEnabled(false);
        ui->render->setToolTip(u"%1 is set: it decides how pages built by scripts are read while "
                               u"it is"_s.arg(ClientSettings::kRenderVariable));
    }
    ui->myPages->setPlainText(read.myPages.join(u'\n'));
    ui->answerDays->setValue(AgreementSettings::answerDays(folder_));
    ui->keepDays->setValue(HistorySettings::keepDays(folder_));
    QStringList problems = read.problems;
    // An address that cannot be read becomes one more problem in the label, so the dialog still
    // opens and the other settings can be edited.
    try {
        ui->database->setText(Settings::databaseAddress(folder_));
    } catch (const std::exception& error) {
        problems.append(QString::fromUtf8(error.what()));
    }
    // The environment's database stands for the file's, as its render mode does.
    if (qEnvironmentVariableIsSet("QUORVANE_DATABASE")) {
        ui->database->setEnabled(false);
        ui->database->setToolTip(u"QUORVANE_DATABASE is set: it decides where the partner table "
                                 u"lives while it is"_s);
    }
    if (!problems.isEmpty())
        ui->problems->setText(u"Not used from %1 (the defaults stand in): %2"_s.arg(
                Settings::kFileName, problems.join(u"; "_s)));
    ui->problems->setVisible(!ui->problems->text().isEmpty());
    colourProblems();
    // The dialog takes the size its layout asks for; the form description's size is Designer's.
    adjustSize();
}

SettingsDialog::~SettingsDialog() = default;

// What the form description (SettingsDialog.ui) cannot hold: the user agents and limits the
// settings themselves define, and what the controls do.
void SettingsDialog::completeControls()
{
    ui->userAgent->addItems({ClientSettings::kClassicUserAgent.toString(),
                             ClientSettings::kBrowserUserAgent.toString(),
                             ClientSettings::ownUserAgent()});
    ui->perHost->setRange(1, ClientSettings::kMaxConnectionsPerHost);
    // The pause and render limits are divided by 1000 for boxes that show seconds. The pause is
    // divided as a double and keeps its fraction; the render limit is cut to whole seconds.
    ui->hostPause->setRange(0, double(ClientSettings::kMaxHostPause.count()) / 1000);
    ui->renderLimit->setRange(1, int(ClientSettings::kMaxRenderLimit.count() / 1000));
    ui->answerDays->setRange(1, AgreementSettings::kMostAnswerDays);
    ui->keepDays->setRange(HistorySettings::kKeepEverything, HistorySettings::kMostKeepDays);
    connect(ui->proxy, &QComboBox::currentIndexChanged, this, [this] { proxyChosen(); });
    connect(ui->buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(ui->buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
}

void SettingsDialog::showValues(const ClientSettings& client)
{
    ui->userAgent->setCurrentText(client.userAgent);
    // The value's place in kProxies is the index in the box, so Given becomes 2. The array and the
    // form's entries have to keep the same order, as shownSettings goes back the same way.
    ui->proxy->setCurrentIndex(
            int(std::ranges::find(kProxies, client.proxy) - std::begin(kProxies)));
    ui->proxyUrl->setText(client.proxyUrl);
    ui->proxyUser->setText(client.proxyUser);
    ui->proxyPassword->setText(client.proxyPassword);
    ui->headers->setPlainText(client.headers.join(u'\n'));
    ui->perHost->setValue(client.connectionsPerHost);
    ui->hostPause->setValue(double(client.hostPause.count()) / 1000);
    ui->httpVersion->setCurrentIndex(client.httpVersion == ClientSettings::HttpVersion::Newest ? 1
                                                                                               : 0);
    ui->render->setCurrentIndex(int(client.render));
    // Rounded up to whole seconds: 1500 gives 2499 / 1000 = 2, 2000 stays 2, and 1 gives 1, so a
    // positive limit does not turn into 0.
    ui->renderLimit->setValue(int((client.renderLimit.count() + 999) / 1000));
    ui->renderWithoutSandbox->setChecked(client.renderWithoutSandbox);
    ui->crawlerLook->setChecked(client.crawlerLook);
    // Called outright, because currentIndexChanged is not sent when the box already had the index
    // set above, and the proxy fields would then keep the form's state.
    proxyChosen();
}

void SettingsDialog::changeEvent(QEvent* event)
{
    // A change of theme while the dialog is open can turn a light window dark, so the red is
    // chosen again. The new palette goes to the label alone and does not bring this event back to
    // the dialog.
    if (event->type() == QEvent::PaletteChange)
        colourProblems();
    QDialog::changeEvent(event);
}

// The problems are red, a dark red on a light window and a light one on a dark window, each at
// 4.5:1 or more against it.
void SettingsDialog::colourProblems()
{
    // Lightness runs from 0 to 255 and is split in the middle: a window of 0x202020 has 32 and
    // gets the light red.
    const bool darkWindow = palette().color(QPalette::Window).lightness() < 128;
    QPalette red = ui->problems->palette();
    red.setColor(QPalette::WindowText, darkWindow ? QColor(0xFF8A80) : QColor(0xB00020));
    ui->problems->setPalette(red);
}

// The address and credentials matter only for a proxy of one's own.
void SettingsDialog::proxyChosen()
{
    // A box with nothing chosen has the index -1, which is raised to 0, None. The 2 is the last
    // place in kProxies and must change with the array.
    const bool given
            = kProxies[qBound(0, ui->proxy->currentIndex(), 2)] == ClientSettings::Proxy::Given;
    for (QLineEdit* edit : {ui->proxyUrl, ui->proxyUser, ui->proxyPassword})
        edit->setEnabled(given);
}

ClientSettings SettingsDialog::shownSettings() const
{
    ClientSettings client;
    client.userAgent = ui->userAgent->currentText().trimmed();
    client.proxy = kProxies[qBound(0, ui->proxy->currentIndex(), 2)];
    client.proxyUrl = ui->proxyUrl->text().trimmed();
    // User and password are taken untrimmed, since a space at either end can be part of them.
    client.proxyUser = ui->proxyUser->text();
    client.proxyPassword = ui->proxyPassword->text();
    client.headers.clear();
    for (const QString& line : ui->headers->toPlainText().split(u'\n')) {
        if (!line.trimmed().isEmpty())
            client.headers.append(line.trimmed());
    }
    client.connectionsPerHost = ui->perHost->value();
    // Rounded rather than cast, because a product can fall just short of the whole number: 1.005 *
    // 1000 comes out slightly under 1005, and a cast would make it 1004.
    client.hostPause = std::chrono::milliseconds(std::llround(ui->hostPause->value() * 1000));
    client.httpVersion = ui->httpVersion->currentIndex() == 1 ? ClientSettings::HttpVersion::Newest
                                                              : ClientSettings::HttpVersion::Http10;
    client.render = ClientSettings::Render(qBound(0, ui->render->currentIndex(), 2));
    client.renderLimit = std::chrono::seconds(ui->renderLimit->value());
    client.renderWithoutSandbox = ui->renderWithoutSandbox->isChecked();
    client.crawlerLook = ui->crawlerLook->isChecked();
    return client;
}

QStringList SettingsDialog::shownMyPages() const
{
    QStringList pages;
    for (const QString& line : ui->myPages->toPlainText().split(u'\n')) {
        // The first of several equal lines stays and the order typed is kept; the comparison is
        // made after trimming and minds upper and lower case.
        if (const QString page = line.trimmed(); !page.isEmpty() && !pages.contains(page))
            pages.append(page);
    }
    return pages;
}

// The numbers typed that the boxes do not take, each said with the range it must be in.
QStringList SettingsDialog::refusedNumbers() const
{
    // A spin box's value() lies within its range whatever was typed, so it cannot reveal a refused
    // entry. Each box is asked for the refused text instead, and an empty answer adds no fault.
    QStringList faults;
    if (const QString typed = ui->perHost->refusedText(); !typed.isEmpty())
        faults.append(u"connections per host: \"%1\" is not a whole number from %2 to %3"_s.arg(
                typed, QString::number(ui->perHost->minimum()),
                QString::number(ui->perHost->maximum())));
    if (const QString typed = ui->hostPause->refusedText(); !typed.isEmpty())
        faults.append(u"pause per host: \"%1\" is not a number of seconds from %2 to %3"_s.arg(
                typed, QString::number(ui->hostPause->minimum()),
                QString::number(ui->hostPause->maximum())));
    if (const QString typed = ui->renderLimit->refusedText(); !typed.isEmpty())
        faults.append(u"render limit: \"%1\" is not a whole number of seconds from %2 to %3"_s.arg(
                typed, QString::number(ui->renderLimit->minimum()),
                QString::number(ui->renderLimit->maximum())));
    if (const QString typed = ui->answerDays->refusedText(); !typed.isEmpty())
        faults.append(u"request unanswered after: \"%1\" is not a whole number of days from %2 "
                      u"to %3"_s.arg(typed, QString::number(ui->answerDays->minimum()),
                                     QString::number(ui->answerDays->maximum())));
    if (const QString typed = ui->keepDays->refusedText(); !typed.isEmpty())
        faults.append(u"keep checks for: \"%1\" is not a whole number of days from %2 to %3"_s.arg(
                typed, QString::number(ui->keepDays->minimum()),
                QString::number(ui->keepDays->maximum())));
    return faults;
}

// Overrides QDialog's accept so that OK does not close the dialog by itself. The checks add to one
// list rather than stopping at the first fault, so the user sees them together, and nothing is
// written while the list holds any.
void SettingsDialog::accept()
{
    const ClientSettings client = shownSettings();
    const QStringList myPages = shownMyPages();
    QStringList faults = refusedNumbers();
    faults += client.faults();
    if (client.proxy == ClientSettings::Proxy::Given && client.proxyUrl.isEmpty())
        faults.append(u"give the proxy's address"_s);
    for (const QString& page : myPages) {
        if (const QString fault = Settings::myPageFault(page); !fault.isEmpty())
            faults.append(u"my links pages: "_s + fault);
    }
    const QString database = ui->database->text().trimmed();
    // The prefix is tested only when this check finds nothing, so one address gets one message at
    // most.
    if (const QString fault = Settings::databaseAddressFault(database); !fault.isEmpty())
        faults.append(fault);
    else if (!database.isEmpty() && !database.startsWith(u"postgresql://"_s)
             && !database.startsWith(u"postgres://"_s))
        faults.append(u"the database address begins with postgresql://"_s);
    if (faults.isEmpty()) {
        try {
            Settings::save(folder_, client, myPages,
                           {{u"agreement/answer_days"_s, ui->answerDays->value()},
                            {u"history/keep_days"_s, ui->keepDays->value()}});
            // A disabled field means the environment decides the address, so the file's own is
            // left untouched.
            if (ui->database->isEnabled())
                Settings::saveDatabaseAddress(folder_, database);
            QDialog::accept();
            return;
        } catch (const std::exception& error) {
            faults.append(QString::fromUtf8(error.what()));
        }
    }
    // Reached after a fault or a failed write; the text replaces whatever was shown there on
    // opening.
    ui->problems->setText(faults.join(u'\n'));
    ui->problems->setVisible(true);
}

} // namespace Quorvane
