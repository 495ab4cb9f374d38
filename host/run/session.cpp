/*
 * Runs one machine after another, each with a pipeline of its own, until one ends without a seek.
 */
#include "host/run/session.h"

#include <optional>

#include "host/pipeline/machine_start.h"

namespace host {

Session::Session(const RunPlan& plan, pc::Drive& drive, Presenter& presenter, SeekSource* seeks,
                 pc::TraceSink* trace)
    : plan_(plan), drive_(drive), presenter_(presenter), seeks_(seeks), trace_(trace) {}

pc::RunResult Session::run(RunStart start, SessionHooks& hooks) {
  pc::MachineConfig config = plan_.config;
  for (bool after_seek = false;; after_seek = true) {
    // The old machine has to go while its pipeline still exists, for the assignment to pipeline_
    // below destroys that one.
    machine_.reset();
    if (seeks_) config.menu_digit = seeks_->menu_digit();
    pipeline_ = std::make_unique<Pipeline>(presenter_);
    start.apply(*pipeline_);
    // The hooks add their sinks once the start is applied and before the machine that feeds them
    // is made.
    hooks.machine_starting(*pipeline_, config, start, after_seek);
    if (plan_.deadline_ns >= 0) pipeline_->set_deadline(plan_.deadline_ns, plan_.deadline_message);
    machine_ = make_machine(config, *pipeline_, drive_, plan_.keys, trace_);
    const pc::RunResult result = run_program(*machine_);
    hooks.machine_ended();
    const std::optional<int64_t> seek = seeks_ ? seeks_->take_seek() : std::nullopt;
    if (!seek) return result;
    start = start.at(*seek);
  }
}

}  // namespace host
