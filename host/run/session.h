// The machines of one run: the first from the run's start, and after each
// seek its presenter asks for a fresh one from power-on, unseen until the
// frame asked for, with the menu's digit kept. The window's run and the
// page's share it; a headless run is one machine.
#pragma once

#include <memory>

#include "host/pipeline/pipeline.h"
#include "host/pipeline/presenter.h"
#include "host/run/run_plan.h"
#include "host/run/run_start.h"
#include "host/run/seeks.h"
#include "pc/machine.h"

namespace host {

// What a front end adds to each machine of the session.
class SessionHooks {
 public:
  virtual ~SessionHooks() = default;
  // A machine is about to run from `start` with `config`: the outputs and
  // the sound for it go into `pipeline`. `after_seek`: not the run's first.
  virtual void machine_starting(Pipeline& pipeline, const pc::MachineConfig& config,
                                const RunStart& start, bool after_seek) = 0;
  // The machine's run has ended (before the next is made, if one is).
  virtual void machine_ended() {}
};

class Session {
 public:
  // `seeks`: the presenter's seeks, or none for a run of one machine.
  // `trace` gets every machine's trace, or none.
  Session(const RunPlan& plan, pc::Drive& drive, Presenter& presenter, SeekSource* seeks,
          pc::TraceSink* trace = nullptr);

  // Runs machines from `start` until one ends without a seek; its result.
  pc::RunResult run(RunStart start, SessionHooks& hooks);
  // The last machine, as it ended.
  pc::Machine& machine() { return *machine_; }

 private:
  const RunPlan& plan_;
  pc::Drive& drive_;
  Presenter& presenter_;
  SeekSource* seeks_;
  pc::TraceSink* trace_;
  // In this order: the machine goes first, before the pipeline it hands its
  // last sound to.
  std::unique_ptr<Pipeline> pipeline_;
  std::unique_ptr<pc::Machine> machine_;
};

}  // namespace host
