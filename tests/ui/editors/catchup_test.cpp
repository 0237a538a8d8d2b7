// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "editortest.h"

#include "ui/editors/editortext.h"
#include "ui/editors/emailjob.h"
#include "ui/editors/filejob.h"
#include "ui/editors/singlejob.h"
#include "ui/editors/systemjob.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

using namespace Qt::StringLiterals;

namespace {

// The mnemonic letter of a window text, lower case; none without one ("&&" is an "&").
std::optional<QChar> mnemonicOf(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        if (text.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        return text.at(i + 1).toLower();
    }
    return std::nullopt;
}

// Every mnemonic of the window: buttons and the labels that lend theirs to a field.
QList<QChar> mnemonicsOf(QWidget *window)
{
    QList<QChar> letters;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (const auto m = mnemonicOf(b->text()))
            letters.append(*m);
    for (QLabel *l : window->findChildren<QLabel *>())
        if (l->buddy())
            if (const auto m = mnemonicOf(l->text()))
                letters.append(*m);
    return letters;
}

class CatchUpEditorTest : public EditorTest
{
protected:
    // The box's letter is taken by nothing else in the editor, and the values go with the
    // job's others and come back.
    template<class T>
    void check()
    {
        auto e = std::make_unique<T>(context, QString());
        e->show();
        auto *box = child<QCheckBox>(e.get(), "CheckCatchUp");
        auto *hours = child<QSpinBox>(e.get(), "EditCatchUpHours");
        ASSERT_TRUE(box && hours);
        const auto letter = mnemonicOf(box->text());
        ASSERT_TRUE(letter);
        EXPECT_EQ(mnemonicsOf(e.get()).count(*letter), 1) << "clash on " << letter->toLatin1();
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(hours->value(), 24);
        EXPECT_FALSE(hours->isEnabled());
        box->setChecked(true);
        EXPECT_TRUE(hours->isEnabled());
        hours->setValue(6);
    }
};

TEST_F(CatchUpEditorTest, TheProgramEditorWritesAndReadsCatchUp)
{
    check<SingleJob>();
    auto e = open();
    child<QLineEdit>(e.get(), "EditJobName")->setText(u"Nightly"_s);
    child<QLineEdit>(e.get(), "EditProgram")->setText(u"/bin/true"_s);
    child<QCheckBox>(e.get(), "CheckCatchUp")->setChecked(true);
    child<QSpinBox>(e.get(), "EditCatchUpHours")->setValue(6);
    click(e.get(), "ButtonSave");
    ASSERT_EQ(e->result(), QDialog::Accepted);
    EXPECT_EQ(storedWith(u"Nightly"_s, {u"bCatchUp"_s, u"iCatchUpHours"_s}),
        (QStringList{u"bCatchUp=1"_s, u"iCatchUpHours=6"_s}));
    auto again = open(u"Nightly"_s);
    EXPECT_TRUE(child<QCheckBox>(again.get(), "CheckCatchUp")->isChecked());
    EXPECT_EQ(child<QSpinBox>(again.get(), "EditCatchUpHours")->value(), 6);
}

TEST_F(CatchUpEditorTest, TheFileEmailAndSystemEditorsHaveItWithoutAClash)
{
    check<FileJob>();
    check<EmailJob>();
    check<SystemJob>();
}

} // namespace
