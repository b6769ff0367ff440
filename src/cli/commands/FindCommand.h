#pragma once

#include "cli/ClientOptions.h"
#include "cli/commands/Command.h"

#include <QString>
#include <cstdio>
#include <optional>

namespace Quorvane {

// quorvane-cli find NAME: looks for the partner's page that carries my link on the partner's
// site (see SiteSearch) and, when asked, puts the address found into the partner's URL field.
// Prints each page found on standard output ("address<TAB>what it carries"), the reason the
// search ended on standard error, and a progress bar there when it is a terminal.
class FindCommand : public Command
{
public:
    FindCommand();
    int execute(const Invocation& call) override;

protected:
    QStringList usageOrder() const override;
    QString exitStatusHelp() const override;

private:
    struct Request {
        QString folder;
        QString name;
        bool all = false;    // --all: every page, not only the first
        bool update = false; // --update: the first page found becomes the partner's URL
        ClientOptions client;
        std::optional<QString> pages;     // --pages: requests at most
        std::optional<QString> hostPause; // --host-pause: the pause between requests
    };

    // The exit status: 0 a page was found, 1 none. A value that cannot be used raises a
    // usage error (caught by execute), a table or settings error QvError.
    int run(const Request& request);
    void showProgress(int done, int most);
    void moveUrl(const Request& request, const QString& oldField, const QByteArray& address);

    FILE* out_ = nullptr;
    FILE* err_ = nullptr;
    bool progress_ = false;
};

} // namespace Quorvane
