/*
 * Reviews the rules editor's two tables as they stand and shows the outcome in three views: a
 * picture of the bytes each rule covers, a pair of air-time bars per uplink rule, and a list of
 * findings. Table-model signals, settings and language changes all go through changed(), which
 * marks the page stale; refresh() then runs at once while the page is visible, or in showEvent
 * when it is shown next. refresh() builds ReviewRules from the tables, calls reviewRules and hands
 * the result to DataAreaPicture, AirTimeBars, the summary label and the findings list, in that
 * order. Clicks on a run or a finding reach the editor through selectRow as a table and row, and
 * setCurrentRow sends the editor's current row back to be outlined.
 */
#include "rules/RulesReviewPage.h"

#include "grid/GridTableModel.h"
#include "texts/TextTable.h"
#include "widgets/NamedChild.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace vaduvizu {

namespace {

// The picture always spans at least bytes 0 to 1536; runs reaching further widen the span, never
// narrow it.
constexpr int MaxStartByte = 1536;

// Runs of each lane, shared bytes, the current row's outline and the limit marks on the air-time
// bars.
const QColor UplinkColour(0x19, 0x76, 0xD2);
const QColor DownlinkColour(0x38, 0x8E, 0x3C);
const QColor OverlapColour(0xD3, 0x2F, 0x2F);
const QColor CurrentColour(0xFF, 0x98, 0x00);
const QColor LimitColour(0x21, 0x21, 0x21);

// Pixel layout of the data area picture: lane names in the left 80 pixels, two lanes 4 pixels
// apart, then the scale and the legend below.
constexpr int LaneNameWidth = 80;
constexpr int LaneHeight = 22;
constexpr int PictureMargin = 6;
constexpr int ScaleHeight = 16;
constexpr int LegendHeight = 18;
constexpr int ScaleRoom = 24; // right of the lanes, for the last number of the scale

constexpr int BarTextHeight = 16;
constexpr int BarHeight = 7;
// Each air-time line is a text line, a time bar and a share bar: 16 + 2 × 7 + 8 = 38 pixels,
// leaving gaps between bars and lines.
constexpr int BarLineHeight = BarTextHeight + 2 * BarHeight + 8;
constexpr double LimitAt = 0.8; // of a bar's width

// Both the slot in m_laneNames and the lane's vertical position: uplink on top, downlink below.
std::size_t laneIndex(RuleList list) {
    return list == RuleList::Uplink ? 0 : 1;
}

// The number followed by the part of the plan's text after its first colon, trimmed; dataRate 3
// with text "a: b" gives "3 (b)". Text without a colon yields empty brackets.
QString rateName(const DataRateFigures& figures) {
    return QString::number(figures.dataRate) + QStringLiteral(" (") +
           figures.dataRateText.section(u':', 1).trimmed() + u')';
}

} // namespace

// ---- DataAreaPicture ----

DataAreaPicture::DataAreaPicture(QWidget* parent) : QWidget(parent) {
    // The picture keeps the height of its hint and only stretches sideways.
    setMinimumHeight(sizeHint().height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize DataAreaPicture::sizeHint() const {
    // Margins 12 + two lanes 44 + gap 4 + scale 16 + legend 18 = 94 pixels high; 600 is only a
    // preferred width.
    return {600, 2 * PictureMargin + 2 * LaneHeight + 4 + ScaleHeight + LegendHeight};
}

void DataAreaPicture::setRuns(std::vector<DataAreaRun> runs) {
    m_runs = std::move(runs);
    // The span starts again from 1536 and grows to the last byte of the farthest run, e.g. a run
    // at 1500 of 100 bytes makes it 1599.
    m_lastByte = MaxStartByte;
    for (const DataAreaRun& run : m_runs)
        m_lastByte = std::max(m_lastByte, run.start + run.bytes - 1);
    update();
}

void DataAreaPicture::setCurrentRow(RuleList list, int row) {
    m_currentList = list;
    m_currentRow = row;
    update();
}

void DataAreaPicture::setLaneNames(const QString& uplink, const QString& downlink,
                                   const QString& overlap) {
    m_laneNames[0] = uplink;
    m_laneNames[1] = downlink;
    m_overlapName = overlap;
    update();
}

QRect DataAreaPicture::laneRect(RuleList list) const {
    // Uplink lane top at 6, downlink at 6 + 26 = 32 pixels.
    const int top = PictureMargin + static_cast<int>(laneIndex(list)) * (LaneHeight + 4);
    // Room is kept on the right for the scale's last number.
    return {LaneNameWidth, top, width() - LaneNameWidth - ScaleRoom, LaneHeight};
}

int DataAreaPicture::xOf(int byte) const {
    const QRect lane = laneRect(RuleList::Uplink);
    // Maps byte b linearly so that byte m_lastByte + 1 lands on the lane's right edge; with a
    // 400-pixel lane and span 1536, byte 768 gives 80 + 307200 / 1537 = 80 + 199. Both lanes share
    // left and width, so the uplink lane serves for both.
    return lane.left() +
           static_cast<int>(static_cast<double>(byte) * lane.width() / (m_lastByte + 1));
}

QRect DataAreaPicture::rectOf(const DataAreaRun& run) const {
    const QRect lane = laneRect(run.list);
    const int left = xOf(run.start);
    // The right edge is the byte after the run, kept at least 2 pixels from the left.
    const int right = std::max(xOf(run.start + run.bytes), left + 2); // a short run stays seen
    return {left, lane.top(), right - left, lane.height()};
}

QRect DataAreaPicture::runRect(RuleList list, int row) const {
    // The first run of that table and row wins; an empty rect tells paintEvent to draw no outline.
    for (const DataAreaRun& run : m_runs)
        if (run.list == list && run.row == row)
            return rectOf(run);
    return {};
}

const DataAreaRun* DataAreaPicture::runAt(const QPoint& point) const {
    const DataAreaRun* found = nullptr;
    for (const DataAreaRun& run : m_runs)
        if (rectOf(run).contains(point) && (!found || run.bytes < found->bytes))
            found = &run;
    return found;
}

void DataAreaPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    for (const RuleList list : {RuleList::Uplink, RuleList::Downlink}) {
        const QRect lane = laneRect(list);
        painter.setPen(palette().text().color());
        painter.drawText(
            QRect(PictureMargin, lane.top(), LaneNameWidth - 2 * PictureMargin, lane.height()),
            Qt::AlignVCenter | Qt::AlignLeft, m_laneNames[laneIndex(list)]);
        // The lane background starts at LaneNameWidth, so it never covers the name just drawn.
        painter.fillRect(lane, palette().alternateBase());
        const QColor colour = list == RuleList::Uplink ? UplinkColour : DownlinkColour;
        // How many runs of the lane cover each byte: two or more is an overlap.
        std::vector<int> cover(static_cast<std::size_t>(m_lastByte) + 2, 0);
        for (const DataAreaRun& run : m_runs) {
            if (run.list != list)
                continue;
            // Each run is filled in the lane colour first; shared stretches are painted over it
            // afterwards.
            painter.fillRect(rectOf(run), colour);
            for (int byte = run.start; byte < run.start + run.bytes; ++byte)
                ++cover[static_cast<std::size_t>(byte)];
        }
        // Each stretch of bytes covered twice or more is painted as one rectangle, at least 2
        // pixels wide; runs at 10–19 and 15–29 give one rectangle from xOf(15) to xOf(20). Setting
        // byte to end makes the loop go on after the stretch.
        for (int byte = 0; byte <= m_lastByte; ++byte) {
            if (cover[static_cast<std::size_t>(byte)] < 2)
                continue;
            int end = byte;
            while (end + 1 <= m_lastByte && cover[static_cast<std::size_t>(end) + 1] >= 2)
                ++end;
            const int left = xOf(byte);
            painter.fillRect(
                QRect(left, lane.top(), std::max(xOf(end + 1) - left, 2), lane.height()),
                OverlapColour);
            byte = end;
        }
    }
    // The outline is drawn after both lanes so no run covers it, widened 1 pixel sideways and 2 up
    // and down.
    const QRect current = runRect(m_currentList, m_currentRow);
    if (!current.isEmpty()) {
        painter.setPen(QPen(CurrentColour, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(current.adjusted(-1, -2, 1, 2));
    }
    // The scale below the lanes, every 256 bytes (or a multiple, for rules far beyond 1536).
    const int scaleTop = laneRect(RuleList::Downlink).bottom() + 4;
    painter.setPen(palette().text().color());
    // The step doubles until at most 8 steps fit in the span: 1536 keeps 256 (ticks 0 to 1536);
    // 5000 goes 256, 512, 1024 and gets ticks 0 to 4096.
    int step = 256;
    while (m_lastByte / step > 8)
        step *= 2;
    for (int byte = 0; byte <= m_lastByte; byte += step) {
        const int x = xOf(byte);
        painter.drawLine(x, scaleTop, x, scaleTop + 3);
        painter.drawText(QRect(x - 30, scaleTop + 3, 60, ScaleHeight), Qt::AlignHCenter,
                         QString::number(byte));
    }
    // The legend.
    int x = LaneNameWidth;
    const int legendTop = scaleTop + ScaleHeight + 2;
    const QFontMetrics metrics(font());
    const std::pair<QColor, QString> legend[] = {{UplinkColour, m_laneNames[0]},
                                                 {DownlinkColour, m_laneNames[1]},
                                                 {OverlapColour, m_overlapName}};
    for (const auto& [colour, name] : legend) {
        painter.fillRect(QRect(x, legendTop + 4, 12, 10), colour);
        painter.drawText(QPoint(x + 16, legendTop + 4 + metrics.ascent() - 2), name);
        x += 16 + metrics.horizontalAdvance(name) + 18;
    }
}

void DataAreaPicture::mousePressEvent(QMouseEvent* event) {
    // Nothing is reported when no run is under the click or no callback is set.
    if (const DataAreaRun* run = runAt(event->position().toPoint()); run && runClicked)
        runClicked(run->list, run->row);
}

// ---- AirTimeBars ----

AirTimeBars::AirTimeBars(const TextTable& texts, QWidget* parent)
    : QWidget(parent), m_texts(texts) {}

QSize AirTimeBars::sizeHint() const {
    // At least one line's height even with no uplink rules.
    return {600, std::max(1, static_cast<int>(m_lines.size())) * BarLineHeight};
}

void AirTimeBars::setReview(const RulesReview& review) {
    m_review = review;
    m_lines.clear();
    // One line per uplink figure in the same order as the bars: timer rules show their period and
    // share, rules with a least gap show it to 0.1 s, the rest only their time on air.
    for (const UplinkAirTime& air : m_review.figures.uplinks) {
        const QString row = QString::number(air.row);
        const QString ms = millisecondsText(air.timeOnAirMs);
        if (air.dutyCyclePercent)
            m_lines << m_texts[TextReviewTimerBar].arg(row, ms, QString::number(air.rule.time),
                                                       percentText(*air.dutyCyclePercent));
        else if (air.leastGapSeconds)
            m_lines << m_texts[TextReviewGapBar].arg(row, ms,
                                                     QString::number(*air.leastGapSeconds, 'f', 1));
        else
            m_lines << m_texts[TextReviewEventBar].arg(row, ms);
    }
    // The new minimum height makes the resizable scroll area scroll instead of squeezing the
    // lines.
    setMinimumHeight(sizeHint().height());
    updateGeometry();
    update();
}

void AirTimeBars::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const DataRateFigures& figures = m_review.figures;
    const ReviewLimits& limits = m_review.limits;
    // Each limit stands at four fifths of its bar; without a limit the largest figure does.
    double longest = 0;
    double largestShare = 0;
    for (const UplinkAirTime& air : figures.uplinks) {
        longest = std::max(longest, air.timeOnAirMs);
        largestShare = std::max(largestShare, air.dutyCyclePercent.value_or(0));
    }
    // With a dwell limit of 400 ms the scale is 500, putting 400 ms at 80 %; without one a longest
    // time of 120 ms gives 150. The lower bounds 1.0 and 0.001 keep the scales above zero when
    // every figure is zero.
    const double timeScale = limits.dwellMs.value_or(std::max(longest, 1.0)) / LimitAt;
    const double shareScale =
        limits.dutyCyclePercent.value_or(std::max(largestShare, 0.001)) / LimitAt;
    const int barWidth = width() - 2 * PictureMargin;
    const int limitX = PictureMargin + static_cast<int>(LimitAt * barWidth);
    const QRect visible = event->rect();
    for (std::size_t k = 0; k < figures.uplinks.size(); ++k) {
        const int top = static_cast<int>(k) * BarLineHeight;
        // Lines outside the repainted area are skipped.
        if (top > visible.bottom() || top + BarLineHeight < visible.top())
            continue;
        const UplinkAirTime& air = figures.uplinks[k];
        painter.setPen(palette().text().color());
        painter.drawText(QRect(PictureMargin, top, barWidth, BarTextHeight),
                         Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(m_lines.value(static_cast<int>(k)),
                                                          Qt::ElideRight, barWidth));
        const auto bar = [&](int y, double value, double scale, bool over, bool limited) {
            // A value over 1.25 times the limit fills the whole bar; any value shows at least 1
            // pixel.
            const int length = std::clamp(static_cast<int>(value / scale * barWidth), 1, barWidth);
            painter.fillRect(QRect(PictureMargin, y, barWidth, BarHeight),
                             palette().alternateBase());
            painter.fillRect(QRect(PictureMargin, y, length, BarHeight),
                             over ? OverlapColour : UplinkColour);
            if (limited) {
                painter.setPen(QPen(LimitColour, 2));
                painter.drawLine(limitX, y - 1, limitX, y + BarHeight);
            }
        };
        const int timeTop = top + BarTextHeight + 1;
        // The time bar turns red when the rule's own frame exceeds the dwell limit; the limit mark
        // shows whenever the band has one.
        bar(timeTop, air.timeOnAirMs, timeScale,
            limits.dwellMs && air.timeOnAirMs > *limits.dwellMs, limits.dwellMs.has_value());
        // Only timer rules get a share bar, and it turns red when the total of all timer rules
        // passes the duty-cycle limit, so all of them turn red together.
        if (air.dutyCyclePercent)
            bar(timeTop + BarHeight + 2, *air.dutyCyclePercent, shareScale,
                limits.dutyCyclePercent && figures.totalDutyCyclePercent > *limits.dutyCyclePercent,
                limits.dutyCyclePercent.has_value());
    }
}

// ---- RulesReviewPage ----

RulesReviewPage::RulesReviewPage(const TextTable& texts, QWidget* parent)
    : QWidget(parent), m_texts(texts) {
    auto* layout = new QVBoxLayout(this);
    L_Review_Summary = namedChild<QLabel>(this, QStringLiteral("L_Review_Summary"));
    L_Review_Summary->setWordWrap(true);
    I_Data_Area = namedChild<DataAreaPicture>(this, QStringLiteral("I_Data_Area"));
    // selectRow is looked up at click time, so the editor may set it after construction.
    I_Data_Area->runClicked = [this](RuleList list, int row) {
        if (selectRow)
            selectRow(list, row);
    };
    L_Review_Air_Time = namedChild<QLabel>(this, QStringLiteral("L_Review_Air_Time"));
    auto* bars = namedChild<QScrollArea>(this, QStringLiteral("SB_Air_Time"));
    I_Air_Time = namedChild<AirTimeBars>(bars, QStringLiteral("I_Air_Time"), m_texts);
    bars->setWidget(I_Air_Time);
    // The bars widget is resized to the scroll area's width; its minimum height decides when to
    // scroll.
    bars->setWidgetResizable(true);
    L_Review_Findings = namedChild<QLabel>(this, QStringLiteral("L_Review_Findings"));
    SL_Findings = namedChild<QListWidget>(this, QStringLiteral("SL_Findings"));
    SL_Findings->setWordWrap(true);
    // Hundreds of wrapped findings are laid out a batch at a time, the first ones first.
    SL_Findings->setLayoutMode(QListView::Batched);
    SL_Findings->setBatchSize(20);
    connect(SL_Findings, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The placeholder item carries no table, so a click on it selects nothing.
        const QVariant list = item->data(Qt::UserRole);
        if (list.isValid() && selectRow)
            selectRow(static_cast<RuleList>(list.toInt()), item->data(Qt::UserRole + 1).toInt());
    });
    L_Review_Hint = namedChild<QLabel>(this, QStringLiteral("L_Review_Hint"));

    layout->addWidget(L_Review_Summary);
    layout->addWidget(I_Data_Area);
    auto* lower = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(L_Review_Air_Time);
    left->addWidget(bars, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(L_Review_Findings);
    right->addWidget(SL_Findings, 1);
    // Air time gets three fifths of the lower row, findings two fifths; the lower row takes the
    // page's spare height.
    lower->addLayout(left, 3);
    lower->addLayout(right, 2);
    layout->addLayout(lower, 1);
    layout->addWidget(L_Review_Hint);
    // Called last because it writes into every child and ends in changed().
    Set_Lang();
}

void RulesReviewPage::watch(GridTableModel& uplink, GridTableModel& downlink) {
    // The page keeps both pointers without owning them; refresh reads their tables.
    m_uplink = &uplink;
    m_downlink = &downlink;
    for (GridTableModel* model : {m_uplink, m_downlink}) {
        connect(model, &QAbstractItemModel::dataChanged, this, &RulesReviewPage::changed);
        connect(model, &QAbstractItemModel::modelReset, this, &RulesReviewPage::changed);
        connect(model, &QAbstractItemModel::rowsInserted, this, &RulesReviewPage::changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &RulesReviewPage::changed);
    }
    // Reviews at once if visible, otherwise marks the page stale.
    changed();
}

void RulesReviewPage::setSettings(const ReviewSettings& settings) {
    m_settings = settings;
    changed();
}

void RulesReviewPage::setCurrentRow(RuleList list, int row) {
    I_Data_Area->setCurrentRow(list, row);
}

void RulesReviewPage::Set_Lang() {
    I_Data_Area->setLaneNames(m_texts[TextReviewUplinkRuns], m_texts[TextReviewDownlinkRuns],
                              m_texts[TextReviewOverlap]);
    L_Review_Air_Time->setText(m_texts[TextReviewAirTime]);
    L_Review_Findings->setText(m_texts[TextReviewFindings]);
    SL_Findings->setAccessibleName(m_texts[TextReviewFindings]);
    L_Review_Hint->setText(m_texts[TextReviewHint]);
    changed();
}

void RulesReviewPage::changed() {
    m_stale = true;
    // While hidden, any number of edits cost a single review when the page is shown.
    if (isVisible())
        refresh();
}

void RulesReviewPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_stale)
        refresh();
}

void RulesReviewPage::refresh() {
    m_stale = false;
    ReviewRules rules;
    // Before watch() the rules stay empty, so the page shows the settings' summary and no
    // findings.
    if (m_uplink && m_downlink)
        rules = reviewRulesOf(m_uplink->table(), m_downlink->table(), m_settings.variableFramePort);
    m_review = reviewRules(m_settings, rules);

    std::vector<DataAreaRun> runs;
    runs.reserve(rules.uplink.size() + rules.downlink.size());
    // Uplink runs come first, then downlink; rules without bytes get no run.
    for (const RuleList list : {RuleList::Uplink, RuleList::Downlink})
        for (const ReviewedRule& reviewed :
             list == RuleList::Uplink ? rules.uplink : rules.downlink)
            if (reviewed.rule.numBytes > 0)
                runs.push_back(
                    {list, reviewed.row, reviewed.rule.startByte, reviewed.rule.numBytes});
    I_Data_Area->setRuns(std::move(runs));
    I_Air_Time->setReview(m_review);
    showSummary();
    showFindings();
}

void RulesReviewPage::showSummary() {
    // Without a known data rate the summary names the band, or the band code when the band is
    // empty, and the data rate, and no figures follow.
    if (!m_review.dataRateKnown) {
        L_Review_Summary->setText(m_texts[TextDataRateUnknown].arg(
            m_review.band.isEmpty() ? QString::number(m_settings.bandCode) : m_review.band,
            QString::number(m_settings.dataRate)));
        return;
    }
    const ReviewLimits& limits = m_review.limits;
    const QString none = m_texts[TextReviewNoLimit];
    // Each limit appears with its unit, or as the "none" text when the band or network has none.
    QString text = m_texts[TextReviewSummary].arg(
        m_review.band, rateName(m_review.figures),
        percentText(m_review.figures.totalDutyCyclePercent),
        limits.dutyCyclePercent ? QString::number(*limits.dutyCyclePercent) + QStringLiteral(" %")
                                : none,
        QString::number(m_review.figures.totalAirtimeSecondsPerDay, 'f', 1),
        limits.fairUseSecondsPerDay
            ? QString::number(*limits.fairUseSecondsPerDay) + QStringLiteral(" s")
            : none);
    // A second line gives the same totals at the band's slowest rate when adaptive data rate is
    // on.
    if (m_review.slowest)
        text += u'\n' + m_texts[TextReviewSlowest].arg(
                            rateName(*m_review.slowest),
                            percentText(m_review.slowest->totalDutyCyclePercent),
                            QString::number(m_review.slowest->totalAirtimeSecondsPerDay, 'f', 1));
    L_Review_Summary->setText(text);
}

void RulesReviewPage::showFindings() {
    // Items that stay as they were are left alone: laying out hundreds of wrapped texts again
    // after every typed cell would cost more than the review itself.
    struct Shown {
        QString text;
        QVariant list;
        int row = 0;
        QString code;
    };
    std::vector<Shown> shown;
    for (const ReviewFinding& finding : m_review.findings)
        shown.push_back({findingText(finding, m_texts), static_cast<int>(finding.table),
                         finding.rows.front(), QLatin1String(findingCodeName(finding.code))});
    if (shown.empty())
        shown.push_back({m_texts[TextNoFindings], QVariant(), 0, QString()});
    const int count = static_cast<int>(shown.size());
    // Surplus items are removed from the end and deleted, since takeItem hands them back to the
    // caller.
    while (SL_Findings->count() > count)
        delete SL_Findings->takeItem(SL_Findings->count() - 1);
    // Items are reused by position, and each property is set only when it differs, so unchanged
    // items are not laid out again.
    for (int k = 0; k < count; ++k) {
        QListWidgetItem* item = SL_Findings->item(k);
        if (!item)
            item = new QListWidgetItem(SL_Findings);
        const Shown& finding = shown[static_cast<std::size_t>(k)];
        if (item->text() != finding.text)
            item->setText(finding.text);
        if (item->data(Qt::UserRole) != finding.list)
            item->setData(Qt::UserRole, finding.list);
        // Missing data reads as 0, matching the placeholder's row 0.
        if (item->data(Qt::UserRole + 1).toInt() != finding.row)
            item->setData(Qt::UserRole + 1, finding.row);
        if (item->toolTip() != finding.code)
            item->setToolTip(finding.code);
    }
}
} // namespace vaduvizu
