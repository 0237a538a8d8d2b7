// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "ui/historyform.h"

#include "history/historyfile.h"
#include "history/historytext.h"
#include "ui/dialogs.h"
#include "ui/historyformtext.h"
#include "ui/historymodel.h"
#include "ui_historyform.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHeaderView>
#include <QSaveFile>
#include <QScrollBar>

using namespace Qt::StringLiterals;
namespace T = HistoryFormText;

namespace {
// Often enough that a running job's output reads as live, seldom enough to cost nothing.
constexpr int followIntervalMs = 500;
} // namespace

// Copy and Save As are not auto-default, so Enter always reaches Close. The follow timer calls
// refresh() every followIntervalMs while a run is live or the source is unavailable.
HistoryForm::HistoryForm(const QString &historyPath, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::HistoryForm>()), m_model(new HistoryModel(this)),
      m_historyPath(historyPath)
{
    m_ui->setupUi(this);
    setWindowTitle(T::caption());
    m_ui->RunList->setModel(m_model);
    m_ui->RunList->header()->setStretchLastSection(false);
    m_ui->OutputView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_ui->CopyButton->setText(T::copyButton());
    m_ui->SaveAsButton->setText(T::saveAsButton());
    m_ui->CloseButton->setText(T::closeButton());
    for (QPushButton *b : {m_ui->CopyButton, m_ui->SaveAsButton})
        b->setAutoDefault(false);
    m_ui->CloseButton->setDefault(true);
    connect(m_ui->CopyButton, &QPushButton::clicked, this, &HistoryForm::copyOutput);
    connect(m_ui->SaveAsButton, &QPushButton::clicked, this, &HistoryForm::saveOutputAs);
    connect(m_ui->CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // reload() blocks this signal while it refills and reselects, so only a user's change of row
    // forces the output to be redrawn.
    connect(m_ui->RunList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this] { selectionChanged(); });
    m_follow.setInterval(followIntervalMs);
    connect(&m_follow, &QTimer::timeout, this, &HistoryForm::refresh);
}

HistoryForm::~HistoryForm() = default;

QTreeView *HistoryForm::runList() const { return m_ui->RunList; }
QPlainTextEdit *HistoryForm::outputView() const { return m_ui->OutputView; }

// m_shownRun is cleared so reload() does not try to reselect a run from the job shown before. The
// first row is chosen only when nothing is current.
void HistoryForm::showJob(const QString &jobKey, const QString &jobName)
{
    m_jobKey = jobKey;
    setWindowTitle(jobKey.isEmpty() ? T::caption() : T::captionFor(jobName));
    m_shownRun = 0;
    reload();
    if (m_model->rowCount() > 0 && !m_ui->RunList->currentIndex().isValid())
        m_ui->RunList->setCurrentIndex(m_model->index(0, 0));
    m_ui->RunList->setFocus();
}

void HistoryForm::showRun(const QString &jobKey, const QString &jobName, qint64 id)
{
    showJob(jobKey, jobName);
    // rowOf gives a negative row for an id the list does not hold, and then the selection showJob
    // made is kept.
    const int row = m_model->rowOf(id);
    if (row >= 0)
        m_ui->RunList->setCurrentIndex(m_model->index(row, 0));
}

// The problem callback is asked again on each reload(). A non-empty answer replaces the list with
// an "unavailable" text.
void HistoryForm::setSource(const QString &registry, std::function<QString()> problem)
{
    m_registry = registry;
    m_problem = std::move(problem);
}

void HistoryForm::reload()
{
    // The list is emptied with the selection signals blocked, and the timer keeps polling, so the
    // runs return once the callback reports no problem.
    if (const QString why = m_problem ? m_problem() : QString(); !why.isEmpty()) {
        {
            const QSignalBlocker block(m_ui->RunList->selectionModel());
            m_model->setRuns({}, m_jobKey.isEmpty());
        }
        m_shownRun = 0;
        m_shownSize = -1;
        m_ui->OutputView->setPlainText(T::unavailable(why));
        // Looked at again while open: the list comes back by itself.
        m_follow.start();
        return;
    }
    // Loading the model loses the current index, so the shown run is found again by its id rather
    // than by its row.
    const qint64 selected = m_shownRun;
    {
        const QSignalBlocker block(m_ui->RunList->selectionModel());
        m_model->load(m_historyPath, m_jobKey, m_registry);
    }
    const int row = m_model->rowOf(selected);
    if (row >= 0) {
        const QSignalBlocker block(m_ui->RunList->selectionModel());
        m_ui->RunList->setCurrentIndex(m_model->index(row, 0));
    }
    // The result takes the room left; the exit code stays beside it.
    QHeaderView *header = m_ui->RunList->header();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const bool result = m_model->columnAt(c) == HistoryModel::Column::Result;
        header->setSectionResizeMode(c, result ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    }
    // Polling runs only while some run is still going.
    if (m_model->hasRunning())
        m_follow.start();
    else
        m_follow.stop();
    // Passing false redraws the output only when its file size differs from the last one shown.
    showOutput(false);
}

void HistoryForm::selectionChanged()
{
    // A missing current row gives no run, and id 0 then means that no output file is shown.
    const RunRecord *run = m_model->runAt(m_ui->RunList->currentIndex().row());
    m_shownRun = run ? run->id : 0;
    showOutput(true);
}

void HistoryForm::refresh()
{
    // The list is read again when a run may have ended; the output when its file grew.
    reload();
}

QString HistoryForm::outputPath() const
{
    return m_shownRun > 0 ? HistoryFile::outputFile(m_historyPath, m_shownRun) : QString();
}

QByteArray HistoryForm::outputBytes() const
{
    QFile file(outputPath());
    return m_shownRun > 0 && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void HistoryForm::showOutput(bool force)
{
    const QString path = outputPath();
    // A size of -1 stands for "no file". A file that stays the same size is not read again.
    const qint64 size = path.isEmpty() ? -1 : QFileInfo(path).size();
    if (!force && size == m_shownSize)
        return;
    m_shownSize = size;
    QScrollBar *bar = m_ui->OutputView->verticalScrollBar();
    // The position is taken before the text is replaced. Only a view that was at its bottom, or a
    // forced redraw, is moved to the new bottom.
    const bool atEnd = force || bar->value() == bar->maximum();
    const QByteArray bytes = outputBytes();
    // An empty file of a real run shows noOutput(); with no run selected the view is simply empty.
    m_ui->OutputView->setPlainText(bytes.isEmpty() && m_shownRun > 0 ? T::noOutput() : displayText(bytes));
    // A live output keeps its newest line in sight unless the reader scrolled away.
    if (atEnd)
        bar->setValue(bar->maximum());
}

// CRLF pairs become LF first. Any other control character except LF and tab, and also DEL, becomes
// U+FFFD, so a lone CR or an ESC (0x1b) shows as a replacement mark.
QString HistoryForm::displayText(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    text.replace(u"\r\n"_s, u"\n"_s);
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n' && u != u'\t') || u == 0x7f)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

// Returns an empty tip when the history file is missing or the job has no runs yet.
QString HistoryForm::lastRunTip(const QString &historyPath, const QString &jobKey,
    const QString &registry, const QString &problem)
{
    if (!problem.isEmpty())
        return HistoryText::unavailable(problem);
    if (!QFileInfo::exists(historyPath))
        return {};
    HistoryFile history(historyPath, HistoryFile::Access::Read, registry);
    const QList<RunRecord> last = history.runs(jobKey, 1);
    if (last.isEmpty())
        return {};
    const RunRecord &run = last.front();
    // The last line lies in the file's last few kilobytes.
    QFile output(HistoryFile::outputFile(historyPath, run.id));
    QByteArray tail;
    if (output.open(QIODevice::ReadOnly)) {
        // Only the last 4096 bytes are read. A last line longer than that is shown from where the
        // cut falls.
        output.seek(std::max<qint64>(0, output.size() - 4096));
        tail = output.readAll();
    }
    // Trailing line ends are stripped first. With "a\nb\n\n" the tail becomes "a\nb" and the line
    // is "b". With no newline at all, lastIndexOf gives -1 and the whole tail is used.
    while (tail.endsWith('\n') || tail.endsWith('\r'))
        tail.chop(1);
    const QByteArray line = tail.mid(tail.lastIndexOf('\n') + 1);
    return T::lastStatusTip(HistoryText::resultLine(run.result, run.detail),
        HistoryModel::durationText(run), displayText(line));
}

void HistoryForm::copyOutput()
{
    QString selected = m_ui->OutputView->textCursor().selectedText();
    // A selection uses U+2029 between lines, so it is converted to '\n'. With no selection the
    // whole output is decoded again from the file, not taken from the view, so a noOutput() notice
    // is never copied.
    QGuiApplication::clipboard()->setText(selected.isEmpty()
            ? displayText(outputBytes())
            : selected.replace(QChar::ParagraphSeparator, u'\n'));
}

void HistoryForm::saveOutputAs()
{
    // With no run selected there is nothing to save.
    if (m_shownRun <= 0)
        return;
    const QString path = Dialogs::current().saveFileName(this, T::saveTitle(),
        QString::number(m_shownRun) + u".txt"_s, T::saveFilter());
    if (path.isEmpty())
        return;
    // The bytes as the program wrote them, not the text shown.
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves any existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(outputBytes()) < 0 || !file.commit())
        Dialogs::current().message(this, Dialogs::Kind::Error, T::saveFailed(path), T::caption());
}
