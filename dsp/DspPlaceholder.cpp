// The DSP library grows here; this unit keeps the target non-empty until it does.
