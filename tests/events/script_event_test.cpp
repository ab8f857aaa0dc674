// Script events driven from real Lua scripts: handlers connect and disconnect through
// the host binding's ILuaEvent methods, the test fires the events as the facade does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "binding/script_state.h"
#include "foundation/CountedAllocation.h"
#include "shell/binding/HostModule.h"
#include "host/call_environment.h"
#include "service/ScriptEvent.h"
#include "binding_runtime/ScriptValues.h"
#include "service/binding/VistorelModule.h"
#include "platform/debug_output.h"
#include "support/debug_capture.h"

namespace {

using DecodeEvent = ScriptEvent<unsigned int, int>;
using UpdateEvent = ScriptEvent<int>;

// Gives each test a fresh script state with two events, published to Lua as the globals `decode`
// and `update`. The fixture owns both events; a test that destroys one early must leave its
// pointer null, because TearDown deletes whatever is still set.
class ScriptEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(state_.Call(OpenScriptModule), "");
    ASSERT_EQ(state_.Call(parvel::OpenHostModule), "");
    decode_ = new DecodeEvent;
    update_ = new UpdateEvent;
    Publish("decode", static_cast<fennick::detail::ILuaEvent*>(decode_));
    Publish("update", static_cast<fennick::detail::ILuaEvent*>(update_));
    s_Test = this;
    lua_register(state_.L, "fire_decode", FireDecode);
    lua_register(state_.L, "destroy_decode", DestroyDecode);
  }

  // The events go before the state closes, because their handlers hold entries in the state's
  // registry. Deleting a null pointer does nothing, so tests that already destroyed an event need
  // no special case.
  void TearDown() override {
    delete decode_;
    delete update_;
    state_.Close();
    s_Test = nullptr;
  }

  // Makes the event a script global under its interface type. The final false goes with the
  // fixture keeping ownership: the events are deleted in TearDown or by a test, not by the
  // script's value.
  void Publish(const char* name, fennick::detail::ILuaEvent* event) {
    script::PushObject(state_.L, event, VistorelType(kTypeILuaEvent), false);
    lua_setglobal(state_.L, name);
  }

  // fire_decode(index, flag): the facade's OnFinishDecode; returns whether the event
  // lived through the walk.
  static int FireDecode(lua_State* L) {
    // The pointer is copied before the walk because a handler may destroy the event, and a nested
    // fire_decode then clears decode_ while this call is still running.
    DecodeEvent* event = s_Test->decode_;
    const bool alive = event && event->Fire(static_cast<unsigned int>(lua_tonumber(L, 1)),
                                            static_cast<int>(lua_tonumber(L, 2)));
    // Fire returns false when the event died during the walk. Clearing the pointer here keeps
    // TearDown from deleting it a second time and makes a later fire_decode return false without a
    // call.
    if (!alive) s_Test->decode_ = nullptr;
    lua_pushboolean(L, alive);
    return 1;
  }

  // Leaves decode_ pointing at the deleted event; FireDecode clears it when Fire reports the loss.
  // Scripts must therefore call this only from a handler running inside fire_decode.
  static int DestroyDecode(lua_State*) {
    DecodeEvent* event = s_Test->decode_;
    delete event;
    return 0;
  }

  // Returns an empty string when the script succeeds and the error message otherwise, so a failed
  // Lua assert shows up as a mismatch against "".
  std::string Run(const char* code) { return state_.Run(code); }

  // Lua calls FireDecode and DestroyDecode as plain functions without an object, so they find the
  // running test through this pointer.
  static ScriptEventTest* s_Test;
  ScriptState state_;
  DecodeEvent* decode_ = nullptr;
  UpdateEvent* update_ = nullptr;
};

ScriptEventTest* ScriptEventTest::s_Test = nullptr;

// A connection is identified by the pair of function and self. Here f alone, f with a and f with b
// make three, the repeated pairs add nothing, and one firing therefore calls f three times.
TEST_F(ScriptEventTest, TheSameFunctionConnectsOncePerSelfValueAndNilConnectsNothing) {
  EXPECT_EQ(Run("calls = 0\n"
                "function f() calls = calls + 1 end\n"
                "a, b = {}, {}\n"
                "decode:Connect(f)\n"
                "decode:Connect(f)\n"
                "assert(decode:GetConnectionCount() == 1)\n"
                "decode:Connect(f, a)\n"
                "decode:Connect(f, b)\n"
                "decode:Connect(f, a)\n"
                "assert(decode:GetConnectionCount() == 3)\n"
                "decode:Connect(nil)\n"
                "decode:Connect()\n"
                "assert(decode:GetConnectionCount() == 3)\n"
                "fire_decode(1, 1)\n"
                "assert(calls == 3, calls)"),
            "");
}

// Values that are not functions all compare equal as handlers: 5 and 'text' share one connection,
// and disconnecting 7 removes it. Firing with such a connection still reports the event alive.
TEST_F(ScriptEventTest, AValueThatIsNotAFunctionCountsAsAConnectionAndCallsNothing) {
  EXPECT_EQ(Run("decode:Connect(5)\n"
                "decode:Connect('text')\n"
                "assert(decode:GetConnectionCount() == 1)\n"
                "assert(fire_decode(1, 1))\n"
                "decode:Disconnect(7)\n"
                "assert(decode:GetConnectionCount() == 0)"),
            "");
}

// Disconnect removes only the exact pair, and does nothing when there is no match. Self tables are
// matched by identity, so a fresh {} does not find the connection made with s, although both are
// empty.
TEST_F(ScriptEventTest, ConnectionsWithAndWithoutSelfAreKeptApart) {
  EXPECT_EQ(Run("function f() end\n"
                "s = {}\n"
                "decode:Connect(f)\n"
                "decode:Connect(f, s)\n"
                "decode:Disconnect(f)\n"
                "assert(decode:GetConnectionCount() == 1)\n"
                "decode:Disconnect(f)\n"
                "assert(decode:GetConnectionCount() == 1)\n"
                "decode:Disconnect(f, s)\n"
                "assert(decode:GetConnectionCount() == 0)\n"
                "decode:Connect(f, s)\n"
                "decode:Disconnect(f, {})\n"
                "assert(decode:GetConnectionCount() == 1)"),
            "");
}

// The unsigned index reaches the script as a signed 16-bit value: 40000 - 65536 = -25536. With a
// self given, the handler receives self first, then the event's arguments and nothing after them.
TEST_F(ScriptEventTest, HandlersReceiveSelfIndexAndFlagAsScriptIntegers) {
  EXPECT_EQ(Run("got = nil\n"
                "me = {}\n"
                "decode:Connect(function(self, index, flag, extra) got = {self, index, flag, extra} end, me)\n"
                "fire_decode(40000, 1)\n"
                "assert(got[1] == me and got[2] == -25536 and got[3] == 1 and got[4] == nil)\n"
                "decode:Disconnect(nil)\n"),
            "");
  // Without a self no placeholder is passed, so the index is the first argument and the count is
  // exactly two. The handler from the script above is still connected and runs in this walk too.
  EXPECT_EQ(Run("plain = nil\n"
                "decode:Connect(function(...) plain = {...} end)\n"
                "fire_decode(7, 0)\n"
                "assert(#plain == 2 and plain[1] == 7 and plain[2] == 0)"),
            "");
  EXPECT_EQ(Run("u = nil\nupdate:Connect(function(...) u = {...} end)"), "");
  // There is no script function for firing `update`, so the test fires it directly; its single int
  // arrives as the only argument.
  update_->Fire(1);
  EXPECT_EQ(Run("assert(#u == 1 and u[1] == 1)"), "");
}

// The count drops as soon as the handler disconnects itself, before its call returns: two
// connections less one gives inside == 1. The second firing reaches only `other`.
TEST_F(ScriptEventTest, AHandlerThatDisconnectsItselfIsCalledOnceAndNotCountedInsideItsCall) {
  EXPECT_EQ(Run("calls, inside = 0, nil\n"
                "function once() calls = calls + 1; decode:Disconnect(once); inside = decode:GetConnectionCount() end\n"
                "function other() end\n"
                "decode:Connect(once)\n"
                "decode:Connect(other)\n"
                "fire_decode(0, 0)\n"
                "fire_decode(0, 0)\n"
                "assert(calls == 1)\n"
                "assert(inside == 1)\n"
                "assert(decode:GetConnectionCount() == 1)"),
            "");
}

// Removal takes effect at once for handlers the walk has not reached yet: `second` is still ahead
// when `first` disconnects it, and it is skipped.
TEST_F(ScriptEventTest, AHandlerDisconnectedFurtherDownIsNotCalledInThatWalk) {
  EXPECT_EQ(Run("order = {}\n"
                "function second() order[#order + 1] = 'second' end\n"
                "function first() order[#order + 1] = 'first'; decode:Disconnect(second) end\n"
                "decode:Connect(first)\n"
                "decode:Connect(second)\n"
                "fire_decode(0, 0)\n"
                "assert(#order == 1 and order[1] == 'first')\n"
                "assert(decode:GetConnectionCount() == 1)"),
            "");
}

TEST_F(ScriptEventTest, AConnectionMadeDuringAWalkIsReachedInItAndWarned) {
  // The capture has to exist before the firing, since the warning is written while `first`
  // connects `late` in mid-walk. The new connection goes to the end, after `second`, and the same
  // walk still reaches it.
  DebugOutputCapture capture;
  EXPECT_EQ(Run("order = {}\n"
                "function late() order[#order + 1] = 'late' end\n"
                "function first() order[#order + 1] = 'first'; decode:Connect(late) end\n"
                "function second() order[#order + 1] = 'second' end\n"
                "decode:Connect(first)\n"
                "decode:Connect(second)\n"
                "fire_decode(0, 0)\n"
                "assert(table.concat(order, ',') == 'first,second,late', table.concat(order, ','))"),
            "");
  EXPECT_EQ(capture.LinesContaining(u"[Parvel] connect event when calling\n").size(), 1u);
}

// Reconnecting does not revive the old place: the disconnected entry is skipped and a new one is
// appended after `last`. The second firing repeats the exchange, with `target` already at the end,
// so the order and the count of three stay the same.
TEST_F(ScriptEventTest, DisconnectingAndReconnectingInOneWalkLeavesOneConnectionCalledLater) {
  EXPECT_EQ(Run("order = {}\n"
                "function target() order[#order + 1] = 'target' end\n"
                "function first() order[#order + 1] = 'first'; decode:Disconnect(target); decode:Connect(target) end\n"
                "decode:Connect(first)\n"
                "decode:Connect(target)\n"
                "function last() order[#order + 1] = 'last' end\n"
                "decode:Connect(last)\n"
                "fire_decode(0, 0)\n"
                "assert(table.concat(order, ',') == 'first,last,target', table.concat(order, ','))\n"
                "assert(decode:GetConnectionCount() == 3)\n"
                "order = {}\n"
                "fire_decode(0, 0)\n"
                "assert(table.concat(order, ',') == 'first,last,target', table.concat(order, ','))"),
            "");
}

// While the walk runs, the old entry of `target` is already disconnected and the new one is
// waiting at the end. The second Disconnect has to find the new one, otherwise `target` would be
// called once and the count would be 2.
TEST_F(ScriptEventTest, ADisconnectAfterAReconnectInOneWalkRemovesTheNewConnection) {
  EXPECT_EQ(Run("calls = 0\n"
                "function target() calls = calls + 1 end\n"
                "function first() decode:Disconnect(target); decode:Connect(target); decode:Disconnect(target) end\n"
                "decode:Connect(first)\n"
                "decode:Connect(target)\n"
                "fire_decode(0, 0)\n"
                "assert(calls == 0, calls)\n"
                "assert(decode:GetConnectionCount() == 1)"),
            "");
}

// The first firing has no handlers at all and must still leave the flag false afterwards; the
// second shows it true from inside a handler.
TEST_F(ScriptEventTest, IsCallingHoldsOnlyDuringAWalk) {
  EXPECT_EQ(Run("assert(decode:IsCalling() == false)\n"
                "fire_decode(0, 0)\n"
                "assert(decode:IsCalling() == false)\n"
                "seen = nil\n"
                "decode:Connect(function() seen = decode:IsCalling() end)\n"
                "fire_decode(0, 0)\n"
                "assert(seen == true)\n"
                "assert(decode:IsCalling() == false)"),
            "");
}

// A file-level counter, because the error handler is a plain function that cannot carry state. It
// outlives a single test, so the test resets it before use.
int g_HandlerErrors = 0;
// Counts the error and passes it on, so that error reporting otherwise works as with the usual
// handler.
int CountingErrorHandler(lua_State* L) {
  ++g_HandlerErrors;
  return parvel::TracebackErrorHandler(L);
}

TEST_F(ScriptEventTest, AFailingHandlerDoesNotStopTheWalkAndLeavesTheStackAsItWas) {
  g_HandlerErrors = 0;
  parvel::SetCallEnvironment(state_.L, CountingErrorHandler, nullptr, nullptr);
  ASSERT_EQ(Run("calls = 0\n"
                "decode:Connect(function() error('broken') end)\n"
                "decode:Connect(function() calls = calls + 1 end)"),
            "");
  // The stack height is taken after the script has run and directly around Fire, so a difference
  // can come only from the walk, including its failed call.
  const int top = lua_gettop(state_.L);
  decode_->Fire(3, 1);
  EXPECT_EQ(lua_gettop(state_.L), top);
  EXPECT_EQ(g_HandlerErrors, 1);
  EXPECT_EQ(Run("assert(calls == 1)"), "");
}

int g_HookCalls = 0;
// The hook gets back the pointer registered with it and adds the int found there, which shows both
// that it ran and that its argument arrived.
void CountHook(void* argument) { g_HookCalls += *static_cast<int*>(argument); }

TEST_F(ScriptEventTest, TheAfterCallHookRunsAfterEveryHandler) {
  g_HookCalls = 0;
  // The hook reads this local through a pointer, so it must stay alive for as long as handlers may
  // be called.
  int step = 1;
  parvel::SetCallEnvironment(state_.L, parvel::TracebackErrorHandler, CountHook, &step);
  ASSERT_EQ(Run("decode:Connect(function() end)\ndecode:Connect(function() error('x') end)"), "");
  decode_->Fire(0, 0);
  // Two handlers with a step of 1 give 2, so the hook also runs after the handler that raised an
  // error.
  EXPECT_EQ(g_HookCalls, 2);
}

// The handler that destroys the event finishes its own call, but the walk must not go on to the
// third, because the list it was walking is gone. The null pointer checked at the end was set by
// FireDecode.
TEST_F(ScriptEventTest, AnEventDestroyedByItsOwnHandlerEndsTheWalk) {
  EXPECT_EQ(Run("order = {}\n"
                "decode:Connect(function() order[#order + 1] = 'first' end)\n"
                "decode:Connect(function() order[#order + 1] = 'destroyer'; destroy_decode() end)\n"
                "decode:Connect(function() order[#order + 1] = 'after' end)\n"
                "alive = fire_decode(0, 0)\n"
                "assert(alive == false)\n"
                "assert(table.concat(order, ',') == 'first,destroyer', table.concat(order, ','))"),
            "");
  EXPECT_EQ(decode_, nullptr);
}

// The event's owner as a script value: collecting it destroys the event, as the
// state's collection destroys a facade and its events.
int CollectOwner(lua_State* L) {
  auto** event = static_cast<DecodeEvent**>(lua_touserdata(L, 1));
  delete *event;
  *event = nullptr;
  return 0;
}

TEST_F(ScriptEventTest, AnEventCollectedWithItsOwnerDuringItsOwnWalkEndsTheWalk) {
  // The userdata becomes the event's owner and is reachable only through the global `owner`. Once
  // the handler sets that to nil, a full collection runs CollectOwner in the middle of the walk.
  auto** slot = static_cast<DecodeEvent**>(lua_newuserdata(state_.L, sizeof(DecodeEvent*)));
  *slot = decode_;
  lua_newtable(state_.L);
  lua_pushcfunction(state_.L, CollectOwner);
  lua_setfield(state_.L, -2, "__gc");
  lua_setmetatable(state_.L, -2);
  lua_setglobal(state_.L, "owner");
  ASSERT_EQ(Run("order = {}\n"
                "decode:Connect(function(self) order[#order + 1] = 'collector'; owner = nil; decode = nil; "
                "collectgarbage(); collectgarbage() end, {})\n"
                "decode:Connect(function() order[#order + 1] = 'after' end)"),
            "");
  DecodeEvent* event = decode_;
  decode_ = nullptr;  // the owner has it now
  // The object is already deleted when Fire returns, so the false result has to be worked out
  // without reading the event's members after the handler's call.
  EXPECT_FALSE(event->Fire(1, 1));
  EXPECT_EQ(Run("assert(table.concat(order, ',') == 'collector', table.concat(order, ','))"), "");
}

// The outer call fires again at depth 1, and the call at depth 2 destroys the event. Both calls
// still run to their end, giving enter1, enter2, leave2, leave1, but `second` is reached by
// neither walk.
TEST_F(ScriptEventTest, AnEventDestroyedInANestedWalkEndsBothWalks) {
  EXPECT_EQ(Run("order = {}\n"
                "depth = 0\n"
                "decode:Connect(function()\n"
                "  depth = depth + 1\n"
                "  local d = depth\n"
                "  order[#order + 1] = 'enter' .. d\n"
                "  if d == 1 then fire_decode(0, 0) else destroy_decode() end\n"
                "  order[#order + 1] = 'leave' .. d\n"
                "end)\n"
                "decode:Connect(function() order[#order + 1] = 'second' end)\n"
                "assert(fire_decode(0, 0) == false)\n"
                "assert(table.concat(order, ',') == 'enter1,enter2,leave2,leave1', table.concat(order, ','))"),
            "");
  EXPECT_EQ(decode_, nullptr);
}

// The inner walk skips `gone` although it was disconnected in the outer one, and its end must not
// clear the calling state. The order is outer2 and last from the inner walk, then outer1 and last
// from the outer one; two connections remain.
TEST_F(ScriptEventTest, FiringFromInsideAHandlerKeepsTheOuterWalkAndItsPendingRemovals) {
  EXPECT_EQ(Run("order = {}\n"
                "depth = 0\n"
                "function gone() order[#order + 1] = 'gone' end\n"
                "decode:Connect(function()\n"
                "  depth = depth + 1\n"
                "  local d = depth\n"
                "  if d == 1 then decode:Disconnect(gone); fire_decode(0, 0); "
                "assert(decode:IsCalling() == true) end\n"
                "  order[#order + 1] = 'outer' .. d\n"
                "end)\n"
                "decode:Connect(gone)\n"
                "decode:Connect(function() order[#order + 1] = 'last' end)\n"
                "assert(fire_decode(0, 0) == true)\n"
                "assert(table.concat(order, ',') == 'outer2,last,outer1,last', table.concat(order, ','))\n"
                "assert(decode:GetConnectionCount() == 2)\n"
                "assert(decode:IsCalling() == false)"),
            "");
}

// The anonymous function is referenced only by its connection, so it would vanish in the
// collection if the event did not hold it. Later the entries are the first function, g and the
// self table, which makes 3. Disconnecting g alone leaves the count at 3, because the connection
// with a self still holds g, and the fresh {} matches nothing.
TEST_F(ScriptEventTest, AHandlerKeepsItsFunctionAliveAndReleasesItWhenDisconnected) {
  EXPECT_EQ(Run("decode:Connect(function() fired = true end)\n"
                "collectgarbage()\n"
                "fire_decode(0, 0)\n"
                "assert(fired)"),
            "");
  // Two handles of one function share one entry of the registry table.
  EXPECT_EQ(Run("local n = 0\n"
                "for _ in pairs(debug.getregistry().__fenn_LuaObjectTable) do n = n + 1 end\n"
                "assert(n == 1, n)\n"
                "function g() end\n"
                "decode:Connect(g)\n"
                "decode:Connect(g, {})\n"
                "n = 0\n"
                "for _ in pairs(debug.getregistry().__fenn_LuaObjectTable) do n = n + 1 end\n"
                "assert(n == 3, n)\n"
                "decode:Disconnect(g)\n"
                "decode:Disconnect(g, {})\n"
                "n = 0\n"
                "for _ in pairs(debug.getregistry().__fenn_LuaObjectTable) do n = n + 1 end\n"
                "assert(n == 3, n)"),
            "");
}

// The clone has its own handler list: invoking it calls the copied handler once, and deleting it
// leaves the original able to call it again. Equality is by identity, so a clone with the same
// handlers is still unequal.
TEST_F(ScriptEventTest, CloneCopiesTheHandlersAndEqualsOnlyItself) {
  ASSERT_EQ(Run("calls = 0\ndecode:Connect(function() calls = calls + 1 end, {})"), "");
  EventDelegate<unsigned int, int>* copy = decode_->Clone();
  EXPECT_EQ(copy->GetKind(), kDelegateEvent);
  EXPECT_FALSE(copy->Equals(*decode_));
  EXPECT_TRUE(decode_->Equals(*decode_));
  copy->Invoke(1, 1);
  EXPECT_EQ(Run("assert(calls == 1)"), "");
  delete copy;
  decode_->Fire(1, 1);
  EXPECT_EQ(Run("assert(calls == 2)"), "");
}

// Records every count it is told.
class CountRecorder final : public EventDelegate<unsigned int> {
 public:
  explicit CountRecorder(std::string* log) : log_(log) {}
  // Counts are joined without a separator, so the log reads clearly only while each count has one
  // digit.
  void Invoke(unsigned int count) override { *log_ += std::to_string(count); }
  // A clone writes to the same log, so counts end up in one string whichever copy is told.
  EventDelegate* Clone() const override { return new CountRecorder(log_); }
  DelegateKind GetKind() const override { return kDelegateNone; }
  bool Equals(const EventDelegate& other) const override { return &other == this; }

 private:
  // Not owned; it must outlive the event being observed, since destroying the event reports a
  // count as well.
  std::string* log_;
};

// Connecting f gives 1, its repeat is ignored, f with a table gives 2, and disconnecting f gives
// 1. The second Disconnect finds nothing and reports nothing, hence "121".
TEST_F(ScriptEventTest, TheCountObserverIsToldEveryAcceptedChange) {
  std::string counts;
  decode_->CountObserver().Hold(new CountRecorder(&counts));
  ASSERT_EQ(Run("function f() end\n"
                "decode:Connect(f)\n"
                "decode:Connect(f)\n"
                "decode:Connect(f, {})\n"
                "decode:Disconnect(f)\n"
                "decode:Disconnect(f)"),
            "");
  EXPECT_EQ(counts, "121");
  // Destroyed here instead of in TearDown, while `counts` still exists, because destruction
  // reports a final 0.
  delete decode_;
  decode_ = nullptr;
  EXPECT_EQ(counts, "1210");
}

TEST_F(ScriptEventTest, HandlersAndTheirNodesAreFreedByDisconnectsWalksAndDestruction) {
  // Taken after SetUp, so this figure already includes both events; that is why their sizes are
  // subtracted at the end.
  const std::uint32_t before = UsedSize.load();
  ASSERT_EQ(Run("function a() decode:Disconnect(a) end\n"
                "function b() end\n"
                "decode:Connect(a)\n"
                "decode:Connect(b, {})\n"
                "decode:Connect(b)\n"
                "decode:Disconnect(b)\n"
                "update:Connect(b)"),
            "");
  EXPECT_GT(UsedSize.load(), before);
  // Covers the removal in mid-walk: `a` disconnects itself and is freed when the walk ends. The
  // plain `b` went by a direct Disconnect, and the connections left in both events go with the
  // deletes below.
  decode_->Fire(0, 0);
  delete decode_;
  decode_ = nullptr;
  delete update_;
  update_ = nullptr;
  EXPECT_EQ(UsedSize.load(), before - sizeof(DecodeEvent) - sizeof(UpdateEvent));
}

// A handler disconnected during a walk is freed when the outermost walk ends, with its
// node and its hold on the function; an inner walk leaves it to the outer one.
TEST_F(ScriptEventTest, HandlersDisconnectedDuringAWalkAreFreedWhenTheOutermostWalkEnds) {
  // The connection of `keep` stays throughout, so `base` counts a table that already has an entry.
  // Later checks compare against it instead of a fixed number.
  ASSERT_EQ(Run("depth = 0\n"
                "function keep() end\n"
                "decode:Connect(keep)\n"
                "function entries()\n"
                "  local n = 0\n"
                "  for _ in pairs(debug.getregistry().__fenn_LuaObjectTable) do n = n + 1 end\n"
                "  return n\n"
                "end\n"
                "base = entries()"),
            "");
  const std::uint32_t before = UsedSize.load();
  EXPECT_EQ(Run("function once() decode:Disconnect(once) end\n"
                "decode:Connect(once)\n"
                "assert(entries() == base + 1)\n"
                "fire_decode(0, 0)\n"
                "assert(entries() == base, entries())"),
            "");
  EXPECT_EQ(UsedSize.load(), before);

  // `inner` disconnects itself in the nested walk, yet `inside`, read after that walk has ended,
  // is still base + 2 for `nest` and `inner`. The end of the outer walk drops it to base + 1, and
  // disconnecting `nest` with no walk running returns it to base at once.
  EXPECT_EQ(Run("function inner() decode:Disconnect(inner) end\n"
                "function nest()\n"
                "  depth = depth + 1\n"
                "  if depth == 1 then\n"
                "    fire_decode(0, 0)\n"
                "    inside = entries()\n"
                "  end\n"
                "end\n"
                "decode:Connect(nest)\n"
                "decode:Connect(inner)\n"
                "fire_decode(0, 0)\n"
                "assert(inside == base + 2, inside)\n"
                "assert(entries() == base + 1, entries())\n"
                "decode:Disconnect(nest)\n"
                "assert(entries() == base)"),
            "");
  EXPECT_EQ(UsedSize.load(), before);
}

// Calling with a dot puts the first value in the place of the event, so nil and 5 are both
// rejected as argument 1. The last check shows that scripts see the interface type, not the event
// template behind it.
TEST_F(ScriptEventTest, AMethodCalledOnSomethingElseThanAnEventRaisesInvalidArgument) {
  EXPECT_EQ(Run("decode.Connect(nil, function() end)"), "Invalid argument 1");
  EXPECT_EQ(Run("decode.IsCalling(5)"), "Invalid argument 1");
  EXPECT_EQ(Run("assert(swig_type(decode) == 'fennick::detail::ILuaEvent *')"), "");
}

}  // namespace
