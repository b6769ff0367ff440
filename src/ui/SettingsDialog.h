#pragma once

#include "store/settings/ClientSettings.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

namespace Quorvane {

namespace Ui {
class SettingsDialog;
}

// The client settings of the data folder's quorvane.ini, the ones the tool and the daily check
// read too: user agent, proxy, extra headers, connections and pause per host, HTTP version, and
// the user's own links pages, the second look as a crawler, the days a request for the link
// back may go unanswered and the days checks are kept. OK saves them when every value can be
// used; otherwise the dialog
// stays, with what was typed, and says what is wrong. The next check run uses what was saved.
// The proxy password is shown only as dots.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsDialog(const QString& folder, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    // The settings as the controls show them now.
    ClientSettings shownSettings() const;
    QStringList shownMyPages() const;

private:
    void completeControls();
    void showValues(const ClientSettings& client);
    void proxyChosen();
    QStringList refusedNumbers() const;
    void accept() override;
    void changeEvent(QEvent* event) override;
    void colourProblems();

    // The controls are the form description's (SettingsDialog.ui), a form of labelled fields
    // with the problems label and the OK and Cancel buttons under it.
    std::unique_ptr<Ui::SettingsDialog> ui;
    QString folder_;
};

} // namespace Quorvane
