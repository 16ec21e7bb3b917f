// The carrier-loss log: what the door does when a remote caller's carrier is gone.
#pragma once

[[noreturn]] void LogCarrierLoss();
