#pragma once

#include "store/settings/ClientSettings.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace Quorvane {

// The client settings of the data folder's quorvane.ini, the ones the tool and the daily check
// read too: user agent, proxy, extra headers, connections and pause per host, HTTP version, and
// the user's own links pages. OK saves them when every value can be used; otherwise the dialog
// stays, with what was typed, and says what is wrong. The next check run uses what was saved.
// The proxy password is shown only as dots.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsDialog(const QString& folder, QWidget* parent = nullptr);

    // The settings as the controls show them now.
    ClientSettings shownSettings() const;
    QStringList shownMyPages() const;

private:
    void buildControls();
    void showValues(const ClientSettings& client);
    void proxyChosen();
    void accept() override;

    QString folder_;
    QComboBox* userAgent_ = nullptr;
    QComboBox* proxy_ = nullptr;
    QLineEdit* proxyUrl_ = nullptr;
    QLineEdit* proxyUser_ = nullptr;
    QLineEdit* proxyPassword_ = nullptr;
    QPlainTextEdit* headers_ = nullptr;
    QSpinBox* perHost_ = nullptr;
    QDoubleSpinBox* hostPause_ = nullptr;
    QComboBox* httpVersion_ = nullptr;
    QPlainTextEdit* myPages_ = nullptr;
    QLabel* problems_ = nullptr; // what could not be read or saved
    QDialogButtonBox* buttons_ = nullptr;
};

} // namespace Quorvane
