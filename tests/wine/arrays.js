// Arrays, late-bound from JScript: SetCount and GetCount, and the bulk
// setters and getters of every kind. A JScript array is no SAFEARRAY, and
// Wine's JScript can neither look into a typed SAFEARRAY nor make one; so a
// getter's result travels back into a setter unchanged, and item values are
// read and written one by one through property paths ("Points[2]").
// Argument 0: a folder for files (unused here).
// The checks come from common/checks.js, which tools/wine-tests.sh appends.
var E_FAIL = 0x80004005 | 0, E_INVALIDARG = 0x80070057 | 0;
var DISP_E_TYPEMISMATCH = 0x80020005 | 0, DISP_E_OVERFLOW = 0x8002000A | 0;

// The item texts of an array, read through property paths.
function itemTexts(o, name, count) {
    var texts = [];
    for (var i = 0; i < count; ++i) texts.push(o.GetString(name + "[" + i + "]"));
    return texts.join("|");
}

section("counts", function () {
    var o = new ActiveXObject("Qiv.Xml");
    o.SetCount("Points", 3);
    equal(o.GetCount("Points"), 3, "GetCount after SetCount 3");
    check(/<Points COUNT="3">\s*<VALUE0\/>\s*<VALUE1\/>\s*<VALUE2\/>\s*<\/Points>/.test(o.GetXml()),
          "three empty items: " + show(o.GetXml()));
    equal(o.GetCount("points"), 3, "array names match without regard to case");

    o.SetLong("Points[0]", 10);
    o.SetCount("Points", 1);
    equal(o.GetCount("Points"), 1, "GetCount after shrinking");
    equal(o.GetLong("Points[0]"), 10, "the first item keeps its value");
    raises(function () { o.GetString("Points[1]"); }, E_FAIL, "a removed item");
    o.SetCount("Points", 1);
    equal(itemTexts(o, "Points", 1), "10", "the same count again changes nothing");

    o.SetCount("None", 0);
    equal(o.GetCount("None"), 0, "an array of no items");
    raises(function () { o.GetCount("Missing"); }, E_FAIL, "GetCount of a missing array");
    o.SetLong("Scalar", 1);
    raises(function () { o.GetCount("Scalar"); }, E_FAIL, "GetCount of an element without COUNT");
    // An array name is one element name directly under the root.
    o.SetCount("A.B", 2);
    equal(o.GetCount("A.B"), 2, "an array named A.B");
    check(o.GetXml().indexOf('<A.B COUNT="2">') >= 0, "A.B is a root child");

    o.LoadXml('<?xml version="1.0"?><DOCUMENT><Bad COUNT="abc"/></DOCUMENT>');
    raises(function () { o.GetCount("Bad"); }, DISP_E_TYPEMISMATCH, "GetCount of COUNT abc");
    raises(function () { o.SetCount("Bad", 2); }, DISP_E_TYPEMISMATCH, "SetCount over COUNT abc");
    check(o.GetXml().indexOf("VALUE") < 0, "the failed SetCount made no item");
});

section("bulk transfer", function () {
    var o = new ActiveXObject("Qiv.Xml");
    // kind, item values written by the scalar setter, the texts that the
    // bulk setter writes for them
    var kinds = [
        ["Long", [5, -6, 2147483647], "5|-6|2147483647"],
        ["Short", [-1, 32767, -32768], "-1|32767|-32768"],
        ["Double", [3.14159265, 1234567, -2], "3.14159|1.23457e+06|-2"],
        ["Float", [0.5, 1.5, 1234567], "0.5|1.5|1.23457e+06"],
        ["String", ["x", "a b", ""], "x|a b|"]
    ];
    for (var k = 0; k < kinds.length; ++k) {
        var kind = kinds[k][0], values = kinds[k][1], source = kind + "Source", copy = kind + "Copy";
        o.SetCount(source, 3);
        o.SetCount(copy, 3);
        for (var i = 0; i < 3; ++i) o["Set" + kind](source + "[" + i + "]", values[i]);
        var array = o["Get" + kind + "Array"](source, 0, 3);
        o["Set" + kind + "Array"](copy, 0, 0, 3, array);
        equal(itemTexts(o, copy, 3), kinds[k][2], "Set" + kind + "Array of Get" + kind + "Array");
    }

    var longs = o.GetLongArray("LongSource", 0, 3);
    o.SetCount("Run", 3);
    o.SetLongArray("Run", 1, 0, 2, longs);
    equal(itemTexts(o, "Run", 3), "-6|2147483647|", "sourceOffset 1 starts at the second element");
    o.SetLongArray("Run", 0, 2, 1, longs);
    equal(itemTexts(o, "Run", 3), "-6|2147483647|5", "firstItem 2 writes the third item");
    o.SetLongArray("Run", 0, 0, 0, longs);
    equal(itemTexts(o, "Run", 3), "-6|2147483647|5", "count 0 writes nothing");
    o.GetLongArray("Run", 3, 0);  // an empty run at the end is accepted
    var tail = o.GetLongArray("LongSource", 1, 2);
    o.SetLongArray("Run", 0, 0, 2, tail);
    equal(itemTexts(o, "Run", 3), "-6|2147483647|5", "a getter's run starts at firstItem");

    // Strings travel unencoded: the stored base64 text comes back as it is.
    o.SetCount("Texts", 1);
    o.SetString("Texts[0]", "a\tb");
    o.SetCount("TextCopy", 1);
    o.SetStringArray("TextCopy", 0, 0, 1, o.GetStringArray("Texts", 0, 1));
    equal(o.GetString("TextCopy[0]"), "YQli", "the bulk string getter does not decode");
});

section("bulk failures", function () {
    var o = new ActiveXObject("Qiv.Xml");
    o.SetCount("P", 3);
    for (var i = 0; i < 3; ++i) o.SetLong("P[" + i + "]", i + 1);
    var three = o.GetLongArray("P", 0, 3);
    raises(function () { o.GetLongArray("P", 0, 4); }, E_INVALIDARG, "a getter's run past the count");
    raises(function () { o.GetLongArray("P", 3, 1); }, E_INVALIDARG, "a getter's run after the last item");
    raises(function () { o.SetLongArray("P", 0, 1, 3, three); }, E_FAIL, "a setter's run past the count");
    raises(function () { o.SetLongArray("P", 1, 0, 3, three); }, E_FAIL, "a run past the caller's array");
    raises(function () { o.SetLongArray("P", -1, 0, 1, three); }, E_FAIL, "an element below the lower bound");
    raises(function () { o.SetShortArray("P", 0, 0, 1, three); }, E_INVALIDARG, "a long array for shorts");
    raises(function () { o.SetLongArray("P", 0, 0, 1, [1]); }, E_INVALIDARG, "a JScript array");
    raises(function () { o.SetLongArray("P", 0, 0, 1, 1); }, E_INVALIDARG, "a number");
    raises(function () { o.GetLongArray("Missing", 0, 1); }, E_FAIL, "a getter on a missing array");
    raises(function () { o.SetLongArray("Missing", 0, 0, 1, three); }, E_FAIL, "a setter on a missing array");
    equal(itemTexts(o, "P", 3), "1|2|3", "the failed setters wrote nothing");

    // Item texts that do not convert to the kind.
    o.SetCount("Empty", 2);
    raises(function () { o.GetLongArray("Empty", 0, 2); }, DISP_E_TYPEMISMATCH, "empty items are no numbers");
    o.SetLong("P[1]", 40000);
    raises(function () { o.GetShortArray("P", 1, 1); }, DISP_E_OVERFLOW, "40000 is no short");
    o.SetString("P[2]", "abc");
    raises(function () { o.GetDoubleArray("P", 2, 1); }, DISP_E_TYPEMISMATCH, "letters are no double");
    o.GetStringArray("P", 0, 3);  // any text is a string
});
