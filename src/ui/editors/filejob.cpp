// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "ui/editors/filejob.h"

#include "store/jobstore.h"
#include "ui/dialogs.h"
#include "ui/editors/editortext.h"
#include "ui/editors/formhelpers.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using FormHelpers::button;

namespace {

// The activities in the order of their job types 2 to 5 and of the stored booleans.
const char *const activityValues[] = { "bSysDeleteFile", "bSysCreateFile", "bSysCopyFile", "bSysRenameFile" };

// A target names a folder when it ends in "/" or is an existing folder.
bool namesFolder(const QString &target)
{
    // A trailing "/" makes a folder without touching the disk, so a folder that does not exist yet
    // still counts. Otherwise the path must be an existing directory right now: "/tmp/out" counts
    // only while /tmp/out is a directory.
    return target.endsWith(u'/') || (!target.isEmpty() && QFileInfo(target).isDir());
}

} // namespace

// open(jobName) comes last, after every widget that loadOwn, checkOwn and writeOwn use has been
// built.
FileJob::FileJob(const EditorContext &context, const QString &jobName, QWidget *parent)
    : ActivityJobEditor(context, EditorText::fileJobCaption(), parent)
{
    setObjectName(u"TFileJob"_s);
    auto *group = new QGroupBox(tr("File Activity"), this);
    m_activity = new QButtonGroup(this);
    const QStringList texts{ tr("&Delete source file(s)"), tr("Create or &Empty source file(s)"),
        tr("Co&py source to target"), tr("&Rename source to target") };
    const QStringList names{ u"RadioDelete"_s, u"RadioCreate"_s, u"RadioCopy"_s, u"RadioRename"_s };
    auto *grid = new QGridLayout(group);
    for (int i = 0; i < 4; ++i) {
        auto *r = new QRadioButton(texts[i], group);
        r->setObjectName(names[i]);
        // Button ids run from 2 to 5, not 0 to 3, so an id is both the job type and
        // activityValues[id - 2]. For example, "Co&py" is i = 2, id 4, and is stored as
        // bSysCopyFile. With nothing checked, checkedId() returns -1.
        m_activity->addButton(r, i + 2);
        grid->addWidget(r, i, 0);
    }
    m_sources = new QListWidget(group);
    m_sources->setObjectName(u"ListSources"_s);
    m_sources->setAccessibleName(tr("Source files"));
    m_sources->setMaximumHeight(110);
    // A typed source may be a file that does not exist yet (create) or a pattern ("*.log"):
    // the file dialog only picks existing files.
    m_sourceEdit = new QLineEdit(group);
    m_sourceEdit->setObjectName(u"EditSource"_s);
    m_sourceEdit->setAccessibleName(tr("Source file or pattern"));
    m_sourceEdit->setPlaceholderText(tr("Type a path or pattern, or choose files with add"));
    m_sourceEdit->setToolTip(tr("A file that need not exist yet, or a pattern such as /var/log/*.log; "
                                "add puts it in the list. With the field empty, add opens a file dialog."));
    auto *add = button(tr("&add"), u"ButtonAddSource"_s, group);
    m_delete = button(tr("de&lete"), u"ButtonDeleteSource"_s, group);
    m_target = new QLineEdit(group);
    m_target->setObjectName(u"EditTarget"_s);
    m_target->setToolTip(tr("Enter a folder or file that will be the target of the file operation"));
    auto *browse = button(tr("..."), u"ButtonBrowseTarget"_s, group);
    browse->setAccessibleName(tr("Browse for a target file"));
    auto *folder = button(tr("F&older..."), u"ButtonBrowseFolder"_s, group, tr("Choose a folder as the target"));

    grid->addWidget(FormHelpers::label(tr("Source file(s):"), m_sourceEdit, group), 0, 1);
    grid->addWidget(m_sourceEdit, 0, 2);
    grid->addWidget(m_sources, 1, 1, 3, 2);
    auto *sourceButtons = new QVBoxLayout;
    sourceButtons->addWidget(add);
    sourceButtons->addWidget(m_delete);
    sourceButtons->addStretch();
    grid->addLayout(sourceButtons, 1, 3, 3, 1);
    auto *targetRow = new QHBoxLayout;
    targetRow->addWidget(FormHelpers::label(tr("&Target:"), m_target, group));
    targetRow->addWidget(m_target, 1);
    targetRow->addWidget(browse);
    targetRow->addWidget(folder);
    grid->addLayout(targetRow, 4, 0, 1, 4);
    // The typed source takes the room beside its label.
    grid->setColumnStretch(2, 1);
    setActivityWidget(group);

    connect(add, &QPushButton::clicked, this, [this] {
        // Typed text comes first. It goes into the list trimmed, with no check that the file
        // exists and no check for duplicates, and then the field is cleared. Only an empty field
        // opens the file dialog, and every name picked there is added.
        const QString typed = m_sourceEdit->text().trimmed();
        if (!typed.isEmpty()) {
            m_sources->addItem(typed);
            m_sourceEdit->clear();
            return;
        }
        m_sources->addItems(Dialogs::current().openFileNames(this, tr("Source files"), QString(),
            tr("All files (*)")));
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        // Deleting a null current item does nothing. The delete button is then enabled again only
        // if something is still selected.
        delete m_sources->currentItem();
        m_delete->setEnabled(!m_sources->selectedItems().isEmpty());
    });
    connect(m_sources, &QListWidget::itemSelectionChanged, this,
        [this] { m_delete->setEnabled(!m_sources->selectedItems().isEmpty()); });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString t = m_target->text();
        // The dialog starts where the typed target points. "/home/a/" is used as it is,
        // "/home/a/out.txt" starts in "/home/a", and an empty field leaves the start to the
        // dialog.
        const QString start = t.isEmpty() ? QString() : (t.endsWith(u'/') ? t : QFileInfo(t).path());
        const QString name = Dialogs::current().openFileName(this, tr("Target file"), start, tr("All files (*)"));
        if (!name.isEmpty())
            m_target->setText(name);
    });
    connect(folder, &QPushButton::clicked, this, [this] {
        QString name = Dialogs::current().folderName(this, tr("Target folder"), m_target->text());
        if (name.isEmpty())
            return;
        // A chosen folder gets a trailing "/" so that namesFolder treats it as a folder even if it
        // is later removed from disk.
        if (!name.endsWith(u'/'))
            name += u'/';
        m_target->setText(name);
    });
    m_delete->setEnabled(false);
    open(jobName);
}

// With no activity checked (id -1), the job reports type 2 (delete). checkOwn refuses that state,
// and the refusal puts the focus on the delete button.
int FileJob::jobType() const { return m_activity->checkedId() >= 2 ? m_activity->checkedId() : 2; }

void FileJob::loadOwn(JobStore &store, const QString &job)
{
    // The first stored boolean that is true decides the activity, in activityValues order. A job
    // with both bSysCreateFile and bSysCopyFile set loads as create.
    for (int i = 0; i < 4; ++i)
        if (store.readBoolean(job, QString::fromLatin1(activityValues[i]), false)) {
            m_activity->button(i + 2)->setChecked(true);
            break;
        }
    // Sources are read as sSysSourceFileName0, 1, 2 and so on, stopping at the first empty value.
    // Entries after a gap are not loaded.
    for (int i = 0;; ++i) {
        const QString source = store.readString(job, u"sSysSourceFileName"_s + QString::number(i));
        if (source.isEmpty())
            break;
        m_sources->addItem(source);
    }
    m_target->setText(store.readString(job, u"sSysTargetFileName"_s));
}

ActivityJobEditor::Refusal FileJob::checkOwn()
{
    // The checks run in this order, and each refusal names the widget to focus. Delete (2) and
    // create (3) may have no target, but copy (4) and rename (5) need one. Example: two sources
    // with target "/tmp/x", where /tmp/x is not a directory, fail on targetMustBeFolder before the
    // rename rule is reached. Two sources with "/tmp/x/" and rename fail on oneRename.
    const int activity = m_activity->checkedId();
    const QString target = m_target->text();
    if (activity < 2)
        return { EditorText::noFileActivity(), m_activity->button(2) };
    if (m_sources->count() == 0)
        return { EditorText::noSources(), m_sources };
    if (m_sources->count() > 1 && !target.isEmpty() && !namesFolder(target))
        return { EditorText::targetMustBeFolder(), m_target };
    if (target.isEmpty() && (activity == 4 || activity == 5))
        return { EditorText::noTarget(), m_target };
    if (m_sources->count() > 1 && activity == 5)
        return { EditorText::oneRename(), m_sources };
    return {};
}

void FileJob::prepareWrite()
{
    // An existing folder named without its "/" is stored with it, so the engine takes it
    // as a folder whatever happens to the name later.
    const QString target = m_target->text();
    // For example, "/srv/data" that exists as a directory is written as "/srv/data/". A path that
    // is not a directory now is kept as typed.
    if (!target.isEmpty() && !target.endsWith(u'/') && QFileInfo(target).isDir())
        m_target->setText(target + u'/');
}

void FileJob::writeOwn(JobRecord &record) const
{
    // All four booleans are written each time, and only the one matching the checked id is true.
    // Sources are numbered from 0 with no gaps, which is what loadOwn's stop at the first empty
    // value expects.
    for (int i = 0; i < 4; ++i)
        record.boolean(QString::fromLatin1(activityValues[i]), m_activity->checkedId() == i + 2);
    for (int i = 0; i < m_sources->count(); ++i)
        record.text(u"sSysSourceFileName"_s + QString::number(i), m_sources->item(i)->text());
    record.text(u"sSysTargetFileName"_s, m_target->text());
}
