// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "ui/editors/activityjobeditor.h"

#include "platform/clock.h"
#include "store/jobstore.h"
#include "ui/dialogs.h"
#include "ui/editors/editortext.h"
#include "ui/editors/formhelpers.h"
#include "ui/editors/postjobform.h"
#include "ui/editors/schedulepanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using FormHelpers::button;

// m_context is a copy of the context. The schedule panel is handed the address of that copy's
// clock, so it refers into this editor's own member.
ActivityJobEditor::ActivityJobEditor(const EditorContext &context, const QString &caption, QWidget *parent)
    : QDialog(parent), m_context(context)
{
    setWindowTitle(caption);
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"EditJobName"_s);
    m_schedule = new SchedulePanel(this);
    m_schedule->setObjectName(u"SchedulePanel"_s);
    m_schedule->setClock(&m_context.clock);

    auto *options = new QGroupBox(tr("Options"), this);
    options->setObjectName(u"GroupOptions"_s);
    m_hold = new QCheckBox(tr("Put job on &hold"), options);
    m_hold->setObjectName(u"CheckHold"_s);
    m_secure = new QCheckBox(tr("Ma&ke this a Secure Job"), options);
    m_secure->setObjectName(u"CheckSecure"_s);
    m_desktop = FormHelpers::desktopNotifyBox(options);
    auto *postJob = button(tr("Post-Jo&b Actions"), u"ButtonPostJob"_s, options,
        tr("Click here to set actions that will occur when this job is complete"));
    // m_options is kept so that optionsBox() can insert boxes into the group later.
    m_options = new QVBoxLayout(options);
    m_options->addWidget(m_hold);
    m_options->addWidget(m_secure);
    m_options->addWidget(m_desktop);
    m_options->addWidget(postJob);

    // Save is the default button, so Enter tries to save.
    auto *save = button(tr("&Save"), u"ButtonSave"_s, this, tr("Attempt to save the data and close this form"));
    save->setDefault(true);
    auto *cancel = button(tr("&Cancel"), u"ButtonCancel"_s, this, tr("Close this form without saving the data"));

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(FormHelpers::label(tr("&Job Name:"), m_name, this));
    nameRow->addWidget(m_name, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    // The main layout holds the name row at index 0, the schedule at 1, the options at 2 and the
    // buttons at 3. setActivityWidget depends on these indexes.
    m_layout = new QVBoxLayout(this);
    m_layout->addLayout(nameRow);
    m_layout->addWidget(m_schedule);
    m_layout->addWidget(options);
    m_layout->addLayout(buttons);

    connect(postJob, &QPushButton::clicked, this, &ActivityJobEditor::editPostJob);
    // The dialog is accepted only when save() succeeds. A failed check or write leaves it open.
    connect(save, &QPushButton::clicked, this, [this] {
        if (this->save())
            accept();
    });
    // Cancel calls done(Rejected) directly, so it closes without the unsaved-changes question that
    // reject() asks for Esc and the close box.
    connect(cancel, &QPushButton::clicked, this, [this] { done(Rejected); });
}

// Index 2 puts the subclass's group between the schedule panel and the options group.
void ActivityJobEditor::setActivityWidget(QWidget *widget) { m_layout->insertWidget(2, widget); }

QCheckBox *ActivityJobEditor::optionsBox()
{
    auto *box = new QCheckBox(this);
    // Index 2 places the box right after hold and secure, above desktop and post-job. A box added
    // later lands above one added earlier.
    m_options->insertWidget(2, box);
    return box;
}

void ActivityJobEditor::open(const QString &jobName)
{
    JobStore &s = m_context.store;
    // An empty name, or one not in the store, opens a new job: the name stays editable and the
    // schedule is proposed from the clock's current time.
    if (!jobName.isEmpty() && s.jobExists(jobName)) {
        m_newJob = false;
        // m_keyName keeps the store key of an existing job. save() writes under it, since the name
        // field is disabled.
        m_keyName = jobName;
        m_name->setText(s.readString(jobName, u"sJobName"_s));
        const QString warning = m_schedule->load(s, jobName);
        m_hold->setChecked(s.readBoolean(jobName, u"bHold"_s, false));
        m_secure->setChecked(s.readBoolean(jobName, u"bSecureJob"_s, false));
        FormHelpers::loadDesktopNotify(m_desktop, s, jobName);
        loadOwn(s, jobName);
        m_postJob.successCode = s.readInteger(jobName, u"iPostSuccessCode"_s, 0);
        m_postJob.successFile = s.readString(jobName, u"sPostSuccessFile"_s);
        m_postJob.failCode = s.readInteger(jobName, u"iPostFailCode"_s, 0);
        m_postJob.failFile = s.readString(jobName, u"sPostFailFile"_s);
        // The schedule's load warning is shown only after all values are filled in.
        if (!warning.isEmpty())
            Dialogs::current().message(this, Dialogs::Kind::Warning, warning, windowTitle());
    } else {
        m_schedule->proposeNew(m_context.clock.now());
    }
    m_name->setEnabled(m_newJob);
    if (m_newJob)
        m_name->setFocus();
    // A snapshot of the values as opened. reject() compares against it to tell whether anything
    // changed.
    m_opened = record();
}

QString ActivityJobEditor::jobName() const { return m_name->text(); }

JobRecord ActivityJobEditor::record() const
{
    JobRecord r;
    r.text(u"sJobName"_s, m_name->text());
    r.integer(u"iJobType"_s, jobType());
    r.boolean(u"bHold"_s, m_hold->isChecked());
    r.boolean(u"bSecureJob"_s, m_secure->isChecked());
    FormHelpers::writeDesktopNotify(m_desktop, r);
    m_schedule->writeTime(r);
    m_schedule->writeFrequency(r);
    m_schedule->writeCustomTime(r);
    m_schedule->writeCatchUp(r);
    writeOwn(r);
    r.integer(u"iPostSuccessCode"_s, m_postJob.successCode);
    // Empty post-job file names are left out of the record; the codes are always written.
    if (!m_postJob.successFile.isEmpty())
        r.text(u"sPostSuccessFile"_s, m_postJob.successFile);
    r.integer(u"iPostFailCode"_s, m_postJob.failCode);
    if (!m_postJob.failFile.isEmpty())
        r.text(u"sPostFailFile"_s, m_postJob.failFile);
    writeLast(r);
    return r;
}

ActivityJobEditor::Refusal ActivityJobEditor::firstFailedCheck()
{
    // Blanks around a name would make an invisible row or a key that looks like another.
    m_name->setText(m_name->text().trimmed());
    const QString name = m_name->text();
    if (name.isEmpty())
        return { EditorText::jobNameMissing(), m_name };
    // Name validity and uniqueness are checked only for new jobs, because an existing job's name
    // cannot be edited.
    if (m_newJob && !JobStore::isValidJobName(name))
        return { EditorText::jobNameBackslash(), m_name };
    if (m_newJob && m_context.store.jobExists(name))
        return { EditorText::jobNameTaken(), m_name };
    const QString schedule = m_schedule->check();
    if (!schedule.isEmpty())
        return { schedule, m_schedule->kindButton() };
    // The subclass's checks run only once every shared check has passed. The first refusal found
    // is the one reported.
    return checkOwn();
}

bool ActivityJobEditor::save()
{
    const Refusal refusal = firstFailedCheck();
    if (!refusal.message.isEmpty()) {
        Dialogs::current().message(this, Dialogs::Kind::Warning, refusal.message, windowTitle());
        if (refusal.focus)
            refusal.focus->setFocus();
        return false;
    }
    // prepareWrite() runs before record(), so whatever it changes is part of the written values.
    prepareWrite();
    const QString key = m_newJob ? m_name->text() : m_keyName;
    const JobRecord written = record();
    // On a failed write m_opened stays as it was, so a later reject() still sees the changes.
    if (!FormHelpers::writeJob(this, m_context.store, key, written))
        return false;
    // After a successful write the snapshot matches the stored values, so closing no longer counts
    // as dropping changes.
    m_opened = written;
    return true;
}

void ActivityJobEditor::reject()
{
    // rejectAsking is told whether the values differ from the snapshot. It also gets a way to save
    // and the plain QDialog close.
    FormHelpers::rejectAsking(this, !(record() == m_opened), [this] { return save(); },
        [this] { QDialog::reject(); });
}

void ActivityJobEditor::editPostJob()
{
    PostJobForm form(m_postJob, m_context.store.listJobs(), this);
    // The post-job values change only when the form is accepted; cancelling keeps the previous
    // ones.
    if (form.exec() == Accepted)
        m_postJob = form.values();
}
