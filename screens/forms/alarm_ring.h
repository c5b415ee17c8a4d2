#pragma once
// An alarm clock on a form rings once each time the day's clock passes its AlarmTime (a time
// of day as a form file stores one, a fraction of the day, or a text "HH:MM" or "HH:MM:SS"),
// while its Alarm is on (the default). Both are read at every check, so that a program may set
// them while the form runs.

#include <cstdint>
#include <functional>
#include <optional>

namespace qv::core {
struct StreamValue;
}

namespace qv::ui {

class FormComponent;
class TQELForm;

// Seconds of the day of an AlarmTime value; nullopt when it names no time.
std::optional<std::int32_t> alarmSeconds(const core::StreamValue& value);

// Whether a clock that read `before` and now reads `now` (seconds of the day) passed `alarm`.
bool passedAlarm(std::int32_t before, std::int32_t now, std::int32_t alarm);

// Watches the clock component of the form; `ring` runs when it rings.
void watchAlarmClock(TQELForm& form, FormComponent& clock, std::function<void(TQELForm&)> ring);

}  // namespace qv::ui
