#pragma once

#include "rules/RulesReview.h"

#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QListWidget;

namespace vaduvizu {

class GridTableModel;
class TextTable;

// Texts of the review page.
inline constexpr int TextReviewUplinkRuns = 1272;   // "Uplink"
inline constexpr int TextReviewDownlinkRuns = 1273; // "Downlink"
inline constexpr int TextReviewOverlap = 1274;      // "Overlap"
inline constexpr int TextReviewAirTime = 1275;
inline constexpr int TextReviewFindings = 1276;
inline constexpr int TextReviewSummary = 1278;
inline constexpr int TextReviewSlowest = 1279;
inline constexpr int TextReviewNoLimit = 1280; // "none"
inline constexpr int TextReviewTimerBar = 1282;
inline constexpr int TextReviewGapBar = 1283;
inline constexpr int TextReviewEventBar = 1284;
inline constexpr int TextReviewHint = 1285;

// A run of bytes of the internal data area that a rule sends or writes.
struct DataAreaRun {
    RuleList list = RuleList::Uplink;
    int row = 0;
    int start = 0;
    int bytes = 0;
};

// The internal data area as a picture: bytes 0 to 1536 and beyond as far as the rules reach, a
// lane of uplink runs above a lane of downlink runs, bytes that two runs of a lane share in the
// overlap colour, and the run of the current row outlined. A click on a run reports its row.
class DataAreaPicture : public QWidget {
public:
    explicit DataAreaPicture(QWidget* parent = nullptr);

    void setRuns(std::vector<DataAreaRun> runs);
    void setCurrentRow(RuleList list, int row);
    void setLaneNames(const QString& uplink, const QString& downlink, const QString& overlap);

    // The last byte the picture shows (1536, or the end of the farthest run).
    int lastByte() const { return m_lastByte; }
    // Where a row's run is drawn; empty when the row has no run.
    QRect runRect(RuleList list, int row) const;
    // The run under a point, the shortest when several are; nullptr when none.
    const DataAreaRun* runAt(const QPoint& point) const;

    std::function<void(RuleList list, int row)> runClicked;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRect laneRect(RuleList list) const;
    QRect rectOf(const DataAreaRun& run) const;
    int xOf(int byte) const;

    std::vector<DataAreaRun> m_runs;
    int m_lastByte = 1536;
    RuleList m_currentList = RuleList::Uplink;
    int m_currentRow = 0;
    QString m_laneNames[2];
    QString m_overlapName;
};

// Per uplink rule its time on air and, for timer rules, its share of the air, as bars against
// the band's limits.
class AirTimeBars : public QWidget {
public:
    explicit AirTimeBars(const TextTable& texts, QWidget* parent = nullptr);

    void setReview(const RulesReview& review);
    // The text beside each rule's bars, in the order of the rules.
    const QStringList& lines() const { return m_lines; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TextTable& m_texts;
    RulesReview m_review;
    QStringList m_lines;
};

// The rules editor's review page: the data area picture, the air time of each uplink rule and
// the findings of the tables as they stand, refreshed whenever a cell changes. A click on a run
// or a finding asks the editor to select that rule's row.
class RulesReviewPage : public QWidget {
public:
    RulesReviewPage(const TextTable& texts, QWidget* parent = nullptr);

    // Follows the two tables of the editor: every change refreshes the page (while it is hidden,
    // when it is shown next).
    void watch(GridTableModel& uplink, GridTableModel& downlink);
    // The settings of the project's parameter file; refreshes the page.
    void setSettings(const ReviewSettings& settings);
    // Outlines the current row's run.
    void setCurrentRow(RuleList list, int row);
    void Set_Lang();

    // Reviews the tables again and shows the outcome.
    void refresh();
    const RulesReview& review() const { return m_review; }

    // Set by the editor: selects the row of a table.
    std::function<void(RuleList list, int row)> selectRow;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void changed();
    void showSummary();
    void showFindings();

    const TextTable& m_texts;
    GridTableModel* m_uplink = nullptr;
    GridTableModel* m_downlink = nullptr;
    ReviewSettings m_settings;
    RulesReview m_review;
    bool m_stale = true;

    QLabel* L_Review_Summary = nullptr;
    DataAreaPicture* I_Data_Area = nullptr;
    QLabel* L_Review_Air_Time = nullptr;
    AirTimeBars* I_Air_Time = nullptr;
    QLabel* L_Review_Findings = nullptr;
    QListWidget* SL_Findings = nullptr;
    QLabel* L_Review_Hint = nullptr;
};

} // namespace vaduvizu
