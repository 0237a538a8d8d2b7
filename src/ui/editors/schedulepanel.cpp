// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "ui/editors/schedulepanel.h"

#include "engine/catchupplanner.h"
#include "engine/localtimeline.h"
#include "engine/nextstart.h"
#include "platform/clock.h"
#include "platform/datetimetext.h"
#include "store/jobstore.h"
#include "ui/editors/customtimeform.h"
#include "ui/editors/editortext.h"
#include "ui/editors/filterdlg.h"
#include "ui/editors/formhelpers.h"
#include "ui/editors/jobrecord.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>

using namespace Qt::StringLiterals;
using FormHelpers::button;
using FormHelpers::label;
using FormHelpers::spin;

namespace {
// Both the date list and the stored sFreq values use this text. addDate compares against it to
// skip duplicates.
const QString dateFormat = u"yyyy/MM/dd"_s;
// Custom-time entries read beyond the kept entries, to tell the user about them.
constexpr int slotsToRead = CustomTimeValues::maxSlots + 1;
} // namespace

SchedulePanel::SchedulePanel(QWidget *parent) : QWidget(parent)
{
    m_hour = spin(this, u"EditHour"_s, 0, 23, tr("hour (0-23)"));
    m_minute = spin(this, u"EditMin"_s, 0, 59, tr("min (0-59)"));
    m_second = spin(this, u"EditSec"_s, 0, 59, tr("sec (0-59)"));
    m_customButton = button(tr("..."), u"ButtonCustomTime"_s, this, tr("Enter a custom time schedule"));
    m_customButton->setAccessibleName(tr("Custom times"));

    auto *fields = new QWidget(this);
    auto *fieldRow = new QHBoxLayout(fields);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    fieldRow->addWidget(label(tr("H&our:"), m_hour, this));
    fieldRow->addWidget(m_hour);
    fieldRow->addWidget(label(tr("M&in:"), m_minute, this));
    fieldRow->addWidget(m_minute);
    fieldRow->addWidget(label(tr("S&ec:"), m_second, this));
    fieldRow->addWidget(m_second);
    fieldRow->addStretch();
    m_customLabel = new QLabel(this);
    m_customLabel->setObjectName(u"LabelCustomTime"_s);
    // Page 0 holds the hour, minute and second fields, and page 1 holds the custom or on-demand
    // label. updateState picks the page from m_custom.type.
    m_timeStack = new QStackedWidget(this);
    m_timeStack->addWidget(fields);
    m_timeStack->addWidget(m_customLabel);
    m_timeStack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *group = new QGroupBox(tr("Schedule"), this);
    group->setObjectName(u"GroupSchedule"_s);
    m_group = group;
    // Position plus one is the stored iFrequency: 1 is every day and 6 is days of the month.
    // Indexes 3, 4 and 5 are used directly further down.
    const QStringList kindTexts{ tr("E&very day"), tr("Every other odd day (&1,3..)"),
        tr("Every other even day (&2,4..)"), tr("These days:"), tr("These dates:"),
        tr("These days of the month:") };
    const QStringList kindNames{ u"RadioEveryDay"_s, u"RadioOddDays"_s, u"RadioEvenDays"_s,
        u"RadioTheseDays"_s, u"RadioTheseDates"_s, u"RadioDaysOfMonth"_s };
    for (int i = 0; i < kindTexts.size(); ++i) {
        auto *r = new QRadioButton(kindTexts[i], group);
        r->setObjectName(kindNames[i]);
        m_kinds.append(r);
        connect(r, &QRadioButton::toggled, this, &SchedulePanel::changed);
    }
    // Sunday-first order, matching the character positions of the sFrequency Data mask.
    const QStringList dayTexts{ tr("sun"), tr("mon"), tr("tue"), tr("wed"), tr("thu"), tr("fri"), tr("sat") };
    const QStringList dayNames{ u"CheckSun"_s, u"CheckMon"_s, u"CheckTue"_s, u"CheckWed"_s,
        u"CheckThu"_s, u"CheckFri"_s, u"CheckSat"_s };
    auto *dayRow = new QHBoxLayout;
    for (int i = 0; i < 7; ++i) {
        auto *c = new QCheckBox(dayTexts[i], group);
        c->setObjectName(dayNames[i]);
        m_days.append(c);
        dayRow->addWidget(c);
        // Ticking a day chooses the weekday kind, as a user who ticks one means it.
        connect(c, &QCheckBox::toggled, this, [this](bool on) {
            if (on)
                m_kinds[3]->setChecked(true);
            emit changed();
        });
    }
    dayRow->addStretch();

    m_dates = new QListWidget(group);
    m_dates->setObjectName(u"ListDates"_s);
    m_dates->setAccessibleName(tr("Dates"));
    auto *addDateButton = button(tr("&add"), u"ButtonAddDate"_s, group);
    m_deleteDate = button(tr("&delete"), u"ButtonDeleteDate"_s, group);
    m_monthDays = new QListWidget(group);
    m_monthDays->setObjectName(u"ListMonthDays"_s);
    m_monthDays->setAccessibleName(tr("Days of the month"));
    // Text sorting puts "10" before "2", so adding 2, 10 and 1 shows the list as 1, 10, 2.
    m_monthDays->setSortingEnabled(true); // as text: the order the store has always had
    m_monthDay = spin(group, u"EditMonthDay"_s, 1, 31);
    m_monthDay->setAccessibleName(tr("Day of the month"));
    auto *addDayButton = button(tr("&add"), u"ButtonAddMonthDay"_s, group);
    m_deleteMonthDay = button(tr("&delete"), u"ButtonDeleteMonthDay"_s, group);
    for (QListWidget *l : { m_dates, m_monthDays })
        l->setMaximumHeight(90);

    auto *grid = new QGridLayout(group);
    grid->addWidget(m_kinds[0], 0, 0);
    grid->addWidget(m_kinds[1], 1, 0);
    grid->addWidget(m_kinds[2], 2, 0);
    grid->addWidget(m_kinds[3], 3, 0);
    grid->addLayout(dayRow, 4, 0, 1, 3);
    grid->addWidget(m_kinds[4], 0, 3, 1, 2);
    grid->addWidget(m_dates, 1, 3, 4, 1);
    auto *dateButtons = new QVBoxLayout;
    dateButtons->addWidget(addDateButton);
    dateButtons->addWidget(m_deleteDate);
    dateButtons->addStretch();
    grid->addLayout(dateButtons, 1, 4, 4, 1);
    grid->addWidget(m_kinds[5], 0, 5, 1, 2);
    grid->addWidget(m_monthDays, 1, 5, 4, 1);
    auto *dayButtons = new QVBoxLayout;
    dayButtons->addWidget(m_monthDay);
    dayButtons->addWidget(addDayButton);
    dayButtons->addWidget(m_deleteMonthDay);
    dayButtons->addStretch();
    grid->addLayout(dayButtons, 1, 6, 4, 1);

    auto *top = new QHBoxLayout;
    top->addWidget(m_timeStack, 1);
    top->addWidget(m_customButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(group);
    // Catch-up of a missed start: off unless the job asks for it.
    m_catchUp = new QCheckBox(EditorText::catchUp(), this);
    m_catchUp->setObjectName(u"CheckCatchUp"_s);
    // The range is 1 to 8760 hours, which is 365 × 24, one year.
    m_catchUpHours = spin(this, u"EditCatchUpHours"_s, 1, 8760, EditorText::catchUpHoursName());
    m_catchUpHours->setValue(CatchUpPlanner::defaultCatchUpHours);
    m_catchUpHours->setAccessibleName(EditorText::catchUpHoursName());
    auto *catchUpRow = new QHBoxLayout;
    catchUpRow->addWidget(m_catchUp);
    catchUpRow->addWidget(new QLabel(EditorText::catchUpWithin(), this));
    catchUpRow->addWidget(m_catchUpHours);
    catchUpRow->addWidget(new QLabel(EditorText::catchUpHours(), this));
    catchUpRow->addStretch();
    layout->addLayout(catchUpRow);
    connect(m_catchUp, &QCheckBox::toggled, m_catchUpHours, &QWidget::setEnabled);
    // It starts disabled, and the toggled connection above enables it whenever catch-up is
    // checked, including when load checks it.
    m_catchUpHours->setEnabled(false);
    // A wrong schedule is seen before it is saved.
    m_nextStarts = new QLabel(this);
    m_nextStarts->setObjectName(u"NextStarts"_s);
    m_nextStarts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_nextStarts);
    // Every edit that emits changed redraws the next-starts line.
    connect(this, &SchedulePanel::changed, this, &SchedulePanel::updateNextStarts);

    connect(m_customButton, &QPushButton::clicked, this, &SchedulePanel::editCustomTime);
    connect(addDateButton, &QPushButton::clicked, this, &SchedulePanel::addDate);
    connect(addDayButton, &QPushButton::clicked, this, &SchedulePanel::addMonthDay);
    // The delete button's enabled state is refreshed, and the preview redrawn, after each removal.
    connect(m_deleteDate, &QPushButton::clicked, this, [this] {
        delete m_dates->currentItem();
        updateState();
        emit changed();
    });
    connect(m_deleteMonthDay, &QPushButton::clicked, this, [this] {
        delete m_monthDays->currentItem();
        updateState();
        emit changed();
    });
    for (QListWidget *l : { m_dates, m_monthDays })
        connect(l, &QListWidget::itemSelectionChanged, this, &SchedulePanel::updateState);
    for (QSpinBox *s : { m_hour, m_minute, m_second })
        connect(s, &QSpinBox::valueChanged, this, &SchedulePanel::changed);
    updateState();
}

// For example, 14:05:40 proposes 14:06:00, and 23:59:30 proposes 00:00:00 on the next day.
// Clearing m_custom brings the time fields back into view.
void SchedulePanel::proposeNew(const QDateTime &now)
{
    // The next minute, so that the proposal is never a time already gone; past 23:59 it
    // is midnight of the next day, and the proposed date follows.
    const QDateTime next = now.addSecs(60);
    m_dates->clear();
    m_dates->addItem(next.date().toString(dateFormat));
    m_kinds[4]->setChecked(true);
    m_hour->setValue(next.time().hour());
    m_minute->setValue(next.time().minute());
    m_second->setValue(0);
    m_custom = CustomTimeValues();
    m_catchUp->setChecked(CatchUpPlanner::defaultCatchUp);
    m_catchUpHours->setValue(CatchUpPlanner::defaultCatchUpHours);
    updateState();
}

QString SchedulePanel::load(JobStore &store, const QString &job)
{
    m_hour->setValue(store.readInteger(job, u"iHour"_s, 0));
    m_minute->setValue(store.readInteger(job, u"iMin"_s, 0));
    m_second->setValue(store.readInteger(job, u"iSec"_s, 0));
    // A job without iFrequency loads as specific dates.
    const int kind = store.readInteger(job, u"iFrequency"_s, 5);
    for (QRadioButton *r : std::as_const(m_kinds))
        r->setAutoExclusive(false), r->setChecked(false), r->setAutoExclusive(true);
    if (kind >= 1 && kind <= 6)
        m_kinds[kind - 1]->setChecked(true);
    if (kind == 4) {
        const QString mask = store.readString(job, u"sFrequency Data"_s);
        for (int i = 0; i < 7; ++i) {
            // Blocking signals keeps the day handler from checking the weekday kind and emitting
            // changed for each box. A missing or short mask leaves the remaining days unticked.
            // Days are set only for kind 4.
            const QSignalBlocker block(m_days[i]);
            m_days[i]->setChecked(mask.mid(i, 1) == u"1");
        }
    }
    if (kind == 5 || kind == 6) {
        // Dates and month days share the sFreq0, sFreq1 and following keys, and only the list for
        // the loaded kind is cleared and filled. Reading stops at the first empty entry.
        QListWidget *list = kind == 5 ? m_dates : m_monthDays;
        list->clear();
        for (int i = 0;; ++i) {
            const QString entry = store.readString(job, u"sFreq"_s + QString::number(i));
            if (entry.isEmpty())
                break;
            list->addItem(entry);
        }
    }
    CustomTimeValues custom;
    custom.type = store.readInteger(job, u"iCustomTimeType"_s, 0);
    custom.hourMin = store.readInteger(job, u"iCustomTimeHourMin"_s, 0);
    bool truncated = false;
    // One extra entry is read past the kept slots. Finding one at index maxSlots only sets
    // truncated and is not kept. Reading stops at the first empty entry.
    for (int i = 0; i < slotsToRead; ++i) {
        const QString entry = store.readString(job, u"sCustomTime"_s + QString::number(i));
        if (entry.isEmpty())
            break;
        if (i == CustomTimeValues::maxSlots)
            truncated = true;
        else
            custom.entries.append(entry);
    }
    m_custom = custom;
    m_catchUp->setChecked(store.readBoolean(job, u"bCatchUp"_s, CatchUpPlanner::defaultCatchUp));
    m_catchUpHours->setValue(store.readInteger(job, u"iCatchUpHours"_s, CatchUpPlanner::defaultCatchUpHours));
    updateState();
    // The caller shows the warning. An empty string means nothing was cut.
    return truncated ? EditorText::customTimesTruncated() : QString();
}

int SchedulePanel::frequency() const
{
    for (int i = 0; i < m_kinds.size(); ++i)
        if (m_kinds[i]->isChecked())
            return i + 1;
    // 0 means no kind is checked, which can follow loading an unknown iFrequency.
    return 0;
}

QWidget *SchedulePanel::kindButton() const
{
    const int kind = frequency();
    // With no kind checked, the focus goes to the first kind.
    return kind > 0 ? m_kinds[kind - 1] : m_kinds[0];
}

QStringList SchedulePanel::dates() const
{
    QStringList list;
    for (int i = 0; i < m_dates->count(); ++i)
        list.append(m_dates->item(i)->text());
    return list;
}

QString SchedulePanel::check() const
{
    // A job run on demand only has no day rule to complete.
    if (isOnDemand())
        return QString();
    switch (frequency()) {
    // Kinds 1 to 3, and a panel with no kind checked, have nothing to complete.
    case 4:
        for (const QCheckBox *c : m_days)
            if (c->isChecked())
                return QString();
        return EditorText::noWeekday();
    case 5: return m_dates->count() == 0 ? EditorText::noDates() : QString();
    case 6: return m_monthDays->count() == 0 ? EditorText::noMonthDays() : QString();
    default: return QString();
    }
}

void SchedulePanel::setCustomTime(const CustomTimeValues &values)
{
    m_custom = values;
    updateState();
    emit changed();
}

void SchedulePanel::writeTime(JobRecord &record) const
{
    record.integer(u"iHour"_s, m_hour->value());
    record.integer(u"iMin"_s, m_minute->value());
    record.integer(u"iSec"_s, m_second->value());
}

void SchedulePanel::writeFrequency(JobRecord &record) const
{
    const int kind = frequency();
    // With no kind checked, nothing is written, not even iFrequency.
    if (kind == 0)
        return;
    record.integer(u"iFrequency"_s, kind);
    // One character per day, Sunday first. Sunday and Wednesday ticked give "1001000".
    if (kind == 4) {
        QString mask;
        for (const QCheckBox *c : m_days)
            mask += c->isChecked() ? u'1' : u'0';
        record.text(u"sFrequency Data"_s, mask);
    }
    if (kind == 5 || kind == 6) {
        const QListWidget *list = kind == 5 ? m_dates : m_monthDays;
        for (int i = 0; i < list->count(); ++i)
            record.text(u"sFreq"_s + QString::number(i), list->item(i)->text());
    }
}

void SchedulePanel::writeCustomTime(JobRecord &record) const
{
    record.integer(u"iCustomTimeType"_s, m_custom.type);
    record.integer(u"iCustomTimeHourMin"_s, m_custom.hourMin);
    // Entries past maxSlots are dropped, and empty entries are skipped but keep their index, so
    // each key number is the entry's position.
    for (int i = 0; i < m_custom.entries.size() && i < CustomTimeValues::maxSlots; ++i)
        if (!m_custom.entries[i].isEmpty())
            record.text(u"sCustomTime"_s + QString::number(i), m_custom.entries[i]);
}

void SchedulePanel::writeCatchUp(JobRecord &record) const
{
    record.boolean(u"bCatchUp"_s, m_catchUp->isChecked());
    record.integer(u"iCatchUpHours"_s, m_catchUpHours->value());
}

void SchedulePanel::setCatchUpText(const QString &text) { m_catchUp->setText(text); }

void SchedulePanel::editCustomTime()
{
    CustomTimeForm form(m_custom, this);
    // Cancelling the form leaves m_custom and the panel as they were.
    if (form.exec() == QDialog::Accepted)
        setCustomTime(form.values());
}

void SchedulePanel::addDate()
{
    FilterDlg picker(QDate::currentDate(), this);
    if (picker.exec() != QDialog::Accepted)
        return;
    const QString text = picker.date().toString(dateFormat);
    // A date that is already listed is not added again, but the kind still switches to dates and
    // changed is still emitted.
    if (m_dates->findItems(text, Qt::MatchExactly).isEmpty())
        m_dates->addItem(text);
    m_kinds[4]->setChecked(true);
    updateState();
    emit changed();
}

void SchedulePanel::addMonthDay()
{
    // The day is stored as its number's text, so 7 becomes "7". The comparison below relies on
    // this to skip duplicates.
    const QString text = QString::number(m_monthDay->value());
    if (m_monthDays->findItems(text, Qt::MatchExactly).isEmpty())
        m_monthDays->addItem(text);
    m_kinds[5]->setChecked(true);
    updateState();
    emit changed();
}

void SchedulePanel::updateState()
{
    // Type 0 shows the time fields. -1 means on demand: it shows the on-demand text and disables
    // the whole schedule group. Any other type shows the custom-times text.
    m_timeStack->setCurrentIndex(m_custom.type == 0 ? 0 : 1);
    m_customLabel->setText(m_custom.type == -1 ? EditorText::onDemandPanel()
                                               : EditorText::customTimesPanel());
    m_group->setEnabled(m_custom.type != -1);
    m_deleteDate->setEnabled(!m_dates->selectedItems().isEmpty());
    m_deleteMonthDay->setEnabled(!m_monthDays->selectedItems().isEmpty());
    updateNextStarts();
}

void SchedulePanel::setClock(const Clock *clock)
{
    // A null clock makes nextStartsText use the system time.
    m_clock = clock;
    updateNextStarts();
}

QString SchedulePanel::nextStartsText() const
{
    if (isOnDemand())
        return EditorText::nextOnDemand();
    // The preview is built with the same write methods that saving uses, so the line shows what
    // Schedule::fromValues makes of the job as it would be stored. Catch-up is not part of it.
    JobRecord record;
    writeTime(record);
    writeFrequency(record);
    writeCustomTime(record);
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTime();
    const LocalTimeline timeline(now);
    QStringList starts;
    // At most three starts are asked for. An empty result gives the "none within a year" text.
    for (const NextStart &start : nextStarts(Schedule::fromValues(record.values()), {}, timeline, 3))
        starts.append(DateTimeText::date(start.date()) + u' ' + DateTimeText::longTime(start.time()));
    return starts.isEmpty() ? EditorText::nextNone() : EditorText::nextStarts(starts);
}

void SchedulePanel::updateNextStarts()
{
    // This guards calls made before the label exists.
    if (m_nextStarts)
        m_nextStarts->setText(nextStartsText());
}
