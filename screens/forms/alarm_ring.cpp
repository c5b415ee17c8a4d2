/*
 * Decides when an alarm time on a form has been passed and calls a ring function then. A timer
 * owned by the form's window compares the previous clock reading with the present one, both in
 * whole seconds of the day. alarmSeconds brings the stored time to the same scale and passedAlarm
 * tests the interval between the readings.
 */
#include "screens/forms/alarm_ring.h"

#include "core/streams/stream_tree.h"
#include "screens/forms/form_component.h"
#include "screens/forms/qel_form.h"

#include <QPointer>
#include <QTime>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace qv::ui {

namespace {

constexpr std::int32_t kDay = 24 * 60 * 60;

std::int32_t secondsNow() { return QTime::currentTime().msecsSinceStartOfDay() / 1000; }

}  // namespace

std::optional<std::int32_t> alarmSeconds(const core::StreamValue& value) {
    if (value.isReal() || value.isInteger()) {
        const double day = value.number();
        if (!std::isfinite(day)) return std::nullopt;
        // Drops the date part; floor keeps the fraction positive for negative values too, so -0.25
        // gives 0.75, or 64800 seconds (18:00).
        const double fraction = day - std::floor(day);
        // The remainder catches rounding up to a full day: 0.999999 rounds to 86400 and becomes 0,
        // midnight.
        return static_cast<std::int32_t>(std::lround(fraction * kDay)) % kDay;
    }
    if (!value.isString()) return std::nullopt;
    const std::string text = value.bytes();
    int h = 0, m = 0, sec = 0, used = 0;
    const int n = std::sscanf(text.c_str(), "%2d:%2d%n:%2d%n", &h, &m, &used, &sec, &used);
    // The whole text must be consumed: "07:05" reads 5 of 5 characters, while "07:05:" also stops
    // at 5 but has 6 and is refused.
    if (n < 2 || used != static_cast<int>(text.size())) return std::nullopt;
    const int s = n == 3 ? sec : 0;
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
    return h * 3600 + m * 60 + s;
}

bool passedAlarm(std::int32_t before, std::int32_t now, std::int32_t alarm) {
    if (now == before) return false;
    // Past midnight the clock's reading wraps.
    if (now < before) return alarm > before || alarm <= now;
    // The start is excluded and the end included, so neighbouring checks never both report one
    // alarm.
    return alarm > before && alarm <= now;
}

void watchAlarmClock(TQELForm& form, FormComponent& clock, std::function<void(TQELForm&)> ring) {
    // The form and its clock are found again at each check: either may be gone by then.
    QPointer<QWidget> window = form.window();
    auto* timer = new QTimer(window);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [window, name = clock.name(), ring = std::move(ring), before = secondsNow()]() mutable {
                         TQELForm* f = window ? formOfWindow(window) : nullptr;
                         FormComponent* c = f ? f->findComponent(name) : nullptr;
                         if (!c) return;
                         const std::int32_t now = secondsNow();
                         const std::int32_t last = before;
                         // Moved on before the Alarm test, so a time that passes while the alarm
                         // is off does not ring once it is switched on.
                         before = now;
                         const auto on = c->getProperty("Alarm");
                         if (on && !streamBool(*on).value_or(true)) return;
                         const auto time = c->getProperty("AlarmTime");
                         const auto alarm = time ? alarmSeconds(*time) : std::nullopt;
                         if (alarm && passedAlarm(last, now, *alarm)) ring(*f);
                     });
    timer->start(250);
}

}  // namespace qv::ui
