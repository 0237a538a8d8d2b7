// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "ui/editors/formhelpers.h"

#include "engine/runnotices.h"
#include "store/jobstore.h"
#include "ui/dialogs.h"
#include "ui/editors/editortext.h"
#include "ui/editors/jobrecord.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace FormHelpers {

// Making accept the default lets Enter accept. The reject role ties Esc and Cancel to reject(),
// where editors can step in, for example through rejectAsking.
QDialogButtonBox *buttons(QDialog *dialog, const QString &acceptText, const QString &acceptName,
    const QString &cancelName)
{
    auto *box = new QDialogButtonBox(dialog);
    QPushButton *ok = box->addButton(acceptText, QDialogButtonBox::AcceptRole);
    ok->setObjectName(acceptName);
    ok->setDefault(true);
    QPushButton *cancel = box->addButton(QDialog::tr("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(cancelName);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

QSpinBox *spin(QWidget *parent, const QString &name, int minimum, int maximum, const QString &hint)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    // Callers pass the limits, for example 0 to 23 for the hour field. A spin box clamps any value
    // set outside them.
    box->setRange(minimum, maximum);
    if (!hint.isEmpty())
        box->setToolTip(hint);
    return box;
}

// The buddy's accessible name is the label text without mnemonic marks, so "H&our:" becomes
// "Hour:". This replaces any name the buddy had before. A null buddy gives a plain label.
QLabel *label(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    if (buddy) {
        QString plain = text;
        plain.remove(u'&');
        buddy->setAccessibleName(plain);
    }
    return l;
}

QPushButton *button(const QString &text, const QString &name, QWidget *parent, const QString &hint)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Without auto-default, a focused helper button does not take Enter away from the dialog's
    // accept button.
    b->setAutoDefault(false);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    // The browse buttons stay small beside their fields.
    if (text == u"...")
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(text) + 24);
    return b;
}

void rejectAsking(QDialog *dialog, bool changed, const std::function<bool()> &save,
    const std::function<void()> &close)
{
    // Only Yes followed by a save that succeeds accepts the dialog. A save that fails keeps the
    // editor open with its edits. Cancel, and any other answer, such as closing the question box,
    // also keeps it open.
    if (!changed)
        return close();
    switch (Dialogs::current().question(dialog, EditorText::saveChanges(), Dialogs::Buttons::YesNoCancel,
        dialog->windowTitle())) {
    case Dialogs::Answer::Yes:
        if (save())
            dialog->accept();
        return;
    case Dialogs::Answer::No:
        return close();
    default:
        return;
    }
}

bool writeJob(QDialog *editor, JobStore &store, const QString &key, const JobRecord &record)
{
    // A false result from replaceJob leaves the stored job as it was. The error is shown here, so
    // callers only have to stay open.
    if (store.replaceJob(key, record.values()))
        return true;
    Dialogs::current().message(editor, Dialogs::Kind::Error, EditorText::saveFailed(), editor->windowTitle());
    return false;
}

QCheckBox *desktopNotifyBox(QWidget *parent)
{
    auto *box = new QCheckBox(QCoreApplication::translate("FormHelpers", "Show desktop noti&fications"), parent);
    box->setObjectName(QStringLiteral("CheckDesktopNotify"));
    box->setToolTip(QCoreApplication::translate("FormHelpers",
        "Show this job's failures (or every end, as the configuration says) on the desktop"));
    box->setChecked(RunNotices::jobDefault);
    return box;
}

void loadDesktopNotify(QCheckBox *box, JobStore &store, const QString &job)
{
    box->setChecked(store.readBoolean(job, RunNotices::jobValue, RunNotices::jobDefault));
}

void writeDesktopNotify(const QCheckBox *box, JobRecord &record)
{
    // A box left at RunNotices::jobDefault writes nothing, and loading a job without the value
    // falls back to that same default.
    if (box->isChecked() != RunNotices::jobDefault)
        record.boolean(RunNotices::jobValue, box->isChecked());
}

} // namespace FormHelpers
