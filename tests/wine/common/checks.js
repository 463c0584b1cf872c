// The checks and the closing line that every JScript suite shares. Script
// hosts have no include: tools/wine-tests.sh appends this file to a suite, so
// that the suite keeps its own line numbers. Function declarations are
// hoisted and the suite may call them; the statements here run after the
// suite's, which is why the counters start undefined and the DONE line comes
// out only when the suite ran to its end (an uncaught error stops the script
// silently, and the runner treats a missing DONE line as a failure).
var checks, failures;
function fail(what) { failures = (failures || 0) + 1; WScript.Echo("FAIL " + what); }
function check(condition, what) { checks = (checks || 0) + 1; if (!condition) fail(what); }
function show(value) { return typeof value == "string" ? '"' + escape(value) + '"' : String(value); }
function equal(actual, expected, what) {
    check(actual === expected, what + ": " + show(actual) + ", expected " + show(expected));
}
function hex(status) { return "0x" + (status >>> 0).toString(16).toUpperCase(); }
// The status that a call raises, 0 when it raises none.
function raised(call) {
    try { call(); } catch (e) { return e.number; }
    return 0;
}
function raises(call, status, what) {
    var got = raised(call);
    check(got === status, what + ": raised " + hex(got) + ", expected " + hex(status));
}
// Runs one group of checks; an unexpected error ends the group, not the suite.
function section(name, body) {
    try { body(); } catch (e) { fail(name + " stopped at error " + hex(e.number) + " " + e.description); }
}

WScript.Echo("DONE checks=" + (checks || 0) + " failures=" + (failures || 0));
WScript.Quit(failures ? 1 : 0);
