/*
 * Finds out whether the server on the PulseAudio socket is PipeWire's, by connecting once and
 * reading the name it gives. IsPipeWire turns libpulse's loop on the calling thread, first until
 * the connection is ready, then until OnServerInfo has written the answer into its local variable.
 * Both waits share one deadline, and a failure before the answer leaves it false.
 */
#include "platform/sdl/pulse_server.h"

#include <dlfcn.h>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <chrono>
#include <cstring>

namespace pulse_server {

namespace {

// libpulse is loaded at run time, as SDL loads it: the game runs without it.
struct Library {
  void* handle = nullptr;
  decltype(&pa_mainloop_new) mainloopNew;
  decltype(&pa_mainloop_get_api) mainloopApi;
  decltype(&pa_mainloop_prepare) prepare;
  decltype(&pa_mainloop_poll) poll;
  decltype(&pa_mainloop_dispatch) dispatch;
  decltype(&pa_mainloop_free) mainloopFree;
  decltype(&pa_context_new) contextNew;
  decltype(&pa_context_connect) connect;
  decltype(&pa_context_get_state) state;
  decltype(&pa_context_get_server_info) serverInfo;
  decltype(&pa_context_disconnect) disconnect;
  decltype(&pa_context_unref) contextUnref;
  decltype(&pa_operation_get_state) operationState;
  decltype(&pa_operation_unref) operationUnref;

  template <typename F>
  bool Get(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(handle, name));
    return f != nullptr;
  }

  // Stops at the first missing name and leaves the later pointers unset, so nothing may be called
  // through them after false. The handle can still be open then; the caller closes it.
  bool Load() {
    handle = dlopen("libpulse.so.0", RTLD_LAZY | RTLD_LOCAL);
    return handle && Get(mainloopNew, "pa_mainloop_new") && Get(mainloopApi, "pa_mainloop_get_api") &&
           Get(prepare, "pa_mainloop_prepare") && Get(poll, "pa_mainloop_poll") &&
           Get(dispatch, "pa_mainloop_dispatch") && Get(mainloopFree, "pa_mainloop_free") &&
           Get(contextNew, "pa_context_new") && Get(connect, "pa_context_connect") &&
           Get(state, "pa_context_get_state") && Get(serverInfo, "pa_context_get_server_info") &&
           Get(disconnect, "pa_context_disconnect") && Get(contextUnref, "pa_context_unref") &&
           Get(operationState, "pa_operation_get_state") && Get(operationUnref, "pa_operation_unref");
  }
};

// Runs inside a dispatch of the loop. A null info counts as no, and the word may stand anywhere in
// the server's name.
void OnServerInfo(pa_context*, const pa_server_info* info, void* answer) {
  *static_cast<bool*>(answer) = info && info->server_name && std::strstr(info->server_name, "PipeWire");
}

}  // namespace

bool IsPipeWire() {
  Library pa;
  if (!pa.Load()) {
    if (pa.handle) dlclose(pa.handle);
    return false;
  }
  bool answer = false;
  pa_mainloop* loop = pa.mainloopNew();
  pa_context* context = loop ? pa.contextNew(pa.mainloopApi(loop), "tiefgrab") : nullptr;
  // Without autospawn the question does not itself start a sound server where none runs.
  if (context && pa.connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    // One turn of the loop, waiting at most until the deadline.
    auto turn = [&] {
      auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
      // A negative time would make the loop wait without end, so an expired deadline stops here.
      // If connecting took 200 ms, the server's answer has 300 ms left.
      if (left.count() <= 0) return false;
      return pa.prepare(loop, int(left.count())) >= 0 && pa.poll(loop) >= 0 && pa.dispatch(loop) >= 0;
    };
    pa_context_state_t s;
    while ((s = pa.state(context)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(s) && turn()) {
    }
    if (s == PA_CONTEXT_READY) {
      if (pa_operation* op = pa.serverInfo(context, OnServerInfo, &answer)) {
        while (pa.operationState(op) == PA_OPERATION_RUNNING && turn()) {
        }
        pa.operationUnref(op);
      }
    }
    pa.disconnect(context);
  }
  // The context works through the loop's API, so it is released before the loop.
  if (context) pa.contextUnref(context);
  if (loop) pa.mainloopFree(loop);
  // libpulse stays loaded: SDL's PulseAudio driver may load it too, and
  // unloading a library with threads of its own is not safe.
  return answer;
}

}  // namespace pulse_server
