#pragma once

#include "support/TestFolder.h"
#include "ui/QuorvaneUnit.h"
#include "widgets/Dialogs.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class QWidget;
namespace Quorvane {
class ColumnListBox;
class HtmlLabel;
class TQuorvaneForm;
} // namespace Quorvane

// A main window on a fresh table in a temporary folder (the current directory while the test
// runs), with every message box answered by the test and recorded.
class FormFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    void addPartner(const QString& name, const QString& url = QStringLiteral("example.com/links"),
                    const QString& shortCheck = QStringLiteral("example"));
    // Creates, shows and activates the window.
    void start();

    template <typename T>
    T* child(const QString& name) const
    {
        T* found = form->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    Quorvane::ColumnListBox* list() const;
    Quorvane::HtmlLabel* footer() const;
    QStringList rows() const;
    int selectedRow() const;
    QString currentName() const;
    void clickRow(int row);
    void typeInto(const QString& editName, const QString& text);

    TestFolder folder;
    std::unique_ptr<Quorvane::TQuorvaneForm> form;
    QList<Quorvane::Dialogs::Shown> shown;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};
