#pragma once

#include <QEvent>
#include <QObject>
#include <algorithm>
#include <cstddef>
#include <vector>

namespace vaduvizu::bench {

// The median of timings taken by hand (the middle one, or the mean of the middle two).
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Counts the paints of the widget it filters.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace vaduvizu::bench
