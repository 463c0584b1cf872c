// Scalar values at property paths, late-bound from JScript: strings plain
// and encoded, the numeric types at their boundaries, and the failures that
// come back as script errors. Argument 0: a folder for files (unused here).
// The checks come from common/checks.js, which tools/wine-tests.sh appends.
var E_FAIL = 0x80004005 | 0, E_OUTOFMEMORY = 0x8007000E | 0;
var DISP_E_TYPEMISMATCH = 0x80020005 | 0, DISP_E_OVERFLOW = 0x8002000A | 0, DISP_E_BADPARAMCOUNT = 0x8002000E | 0;

section("paths", function () {
    var o = new ActiveXObject("Qiv.Xml");
    o.SetLong("A.B", 12);
    equal(o.GetLong("A.B"), 12, "GetLong A.B");
    equal(o.GetLong("a.b"), 12, "names match without regard to case");
    equal(o.GetLong(".A..B"), 12, "empty segments change nothing");
    check(/<A>\s*<B>12<\/B>\s*<\/A>/.test(o.GetXml()), "A.B is B inside A: " + show(o.GetXml()));

    o.SetCount("L", 3);
    o.SetLong("L[2]", 5);
    equal(o.GetLong("L[02]"), 5, "an index with a leading zero");
    raises(function () { o.GetLong("L[3]"); }, E_FAIL, "an item past the count");
    raises(function () { o.GetLong("L[x]"); }, DISP_E_TYPEMISMATCH, "an index that is no number");
    raises(function () { o.GetLong("L[]"); }, DISP_E_TYPEMISMATCH, "empty brackets");
    raises(function () { o.SetLong("L[3]", 1); }, E_FAIL, "setters never create items");

    o.CreateItem("Q.R.S");
    equal(o.GetString("Q.R.S"), "", "CreateItem makes the elements, with no text");
    raises(function () { o.GetLong("Q.R.S"); }, DISP_E_TYPEMISMATCH, "an element without text is no number");
    raises(function () { o.GetLong("Never.Written"); }, E_FAIL, "getters never create");
    check(o.GetXml().indexOf("Never") < 0, "the failed getter created nothing");
});

section("strings", function () {
    var o = new ActiveXObject("Calderway.ORN.Xml");
    // value, text stored in the document, whether it carries ENCODED="YES"
    var cases = [
        ["plain text", "plain text", false],
        ["a\tb", "YQli", true],
        ["\u0001", "AQ==", true],
        ["\u00e9", "6Q==", true],       // Windows-1252 byte 0xE9
        ["~ !", "~ !", false]
    ];
    for (var i = 0; i < cases.length; ++i) {
        var path = "S" + i, value = cases[i][0], stored = cases[i][1], encoded = cases[i][2];
        o.SetString(path, value);
        equal(o.GetString(path), value, "GetString " + show(value));
        var xml = o.GetXml();
        check(xml.indexOf(">" + stored + "</" + path + ">") >= 0, show(value) + " is stored as " + stored);
        equal(xml.indexOf("<" + path + ' ENCODED="YES">') >= 0, encoded, show(value) + " marked ENCODED");
    }
    o.SetString("Empty", "");
    equal(o.GetString("Empty"), "", "the empty string");
    o.SetString("Nul", "ab\u0000cd");
    equal(o.GetString("Nul"), "ab", "a string ends at its first NUL");
    o.SetString("Cyrillic", "\u0416");
    equal(o.GetString("Cyrillic"), "?", "a character the ANSI code page cannot hold");

    o.LoadXml('<?xml version="1.0"?><DOCUMENT><Lower ENCODED="yes">YQli</Lower><No ENCODED="NO">YQli</No>' +
              '<Bad ENCODED="YES">Y</Bad><Blank ENCODED="YES">  </Blank></DOCUMENT>');
    equal(o.GetString("Lower"), "YQli", "the marker's value is compared with its case");
    equal(o.GetString("No"), "YQli", "a marker other than YES");
    raises(function () { o.GetString("Bad"); }, E_OUTOFMEMORY, "marked text that is no base64");
    equal(o.GetString("Blank"), "", "marked blank text decodes to nothing");
});

section("numbers", function () {
    var o = new ActiveXObject("Qiv.Xml");
    // setter, getter, value, text written, value read back
    var cases = [
        ["SetShort", "GetShort", -32768, "-32768", -32768],
        ["SetShort", "GetShort", 32767, "32767", 32767],
        ["SetLong", "GetLong", -2147483648, "-2147483648", -2147483648],
        ["SetLong", "GetLong", 2147483647, "2147483647", 2147483647],
        ["SetLong", "GetLong", 0, "0", 0],
        ["SetFloat", "GetFloat", 1.5, "1.500000", 1.5],
        ["SetFloat", "GetFloat", -0.25, "-0.250000", -0.25],
        ["SetDouble", "GetDouble", 0.1, "0.100000", 0.1],
        ["SetDouble", "GetDouble", 1e20, "100000000000000000000.000000", 1e20],
        ["SetDouble", "GetDouble", 1e-7, "0.000000", 0],
        ["SetDouble", "GetDouble", -2.5, "-2.500000", -2.5]
    ];
    for (var i = 0; i < cases.length; ++i) {
        var c = cases[i], path = "N" + i;
        o[c[0]](path, c[2]);
        // The string getter reads any value element's text as it stands.
        equal(o.GetString(path), c[3], c[0] + " " + c[2] + " writes");
        equal(o[c[1]](path), c[4], c[1] + " after " + c[0] + " " + c[2]);
    }
    o.SetFloat("F", 0.1);
    equal(o.GetString("F"), "0.100000", "the float nearest 0.1");
    check(Math.abs(o.GetFloat("F") - 0.1) < 1e-7, "GetFloat gives the float nearest 0.1");

    // Arguments out of a parameter's range fail in the dispatch layer.
    raises(function () { o.SetShort("X", 32768); }, DISP_E_OVERFLOW, "SetShort 32768");
    raises(function () { o.SetShort("X", -32769); }, DISP_E_OVERFLOW, "SetShort -32769");
    raises(function () { o.SetLong("X", 2147483648); }, DISP_E_OVERFLOW, "SetLong 2147483648");
    raises(function () { o.SetLong("X", "twelve"); }, DISP_E_TYPEMISMATCH, "SetLong of a word");
    raises(function () { o.SetLong("X"); }, DISP_E_BADPARAMCOUNT, "SetLong without its value");

    // Texts the getters cannot convert: the runtime's conversion status.
    o.SetLong("Big", 40000);
    raises(function () { o.GetShort("Big"); }, DISP_E_OVERFLOW, "GetShort of 40000");
    o.SetString("Word", "abc");
    raises(function () { o.GetLong("Word"); }, DISP_E_TYPEMISMATCH, "GetLong of letters");
    raises(function () { o.GetDouble("Word"); }, DISP_E_TYPEMISMATCH, "GetDouble of letters");
    raises(function () { o.GetFloat("Missing"); }, E_FAIL, "GetFloat of a missing path");
    o.SetString("Spaced", " 42 ");
    equal(o.GetLong("Spaced"), 42, "blanks around a number");
});

section("infinities and NaN", function () {
    var o = new ActiveXObject("Qiv.Xml");
    o.SetDouble("D", Infinity);
    equal(o.GetString("D"), "inf", "SetDouble of Infinity writes");
    equal(o.GetDouble("D"), Infinity, "GetDouble reads inf back");
    // Wine's dispatch refuses to narrow an infinity to a float argument
    // (DISP_E_OVERFLOW), so SetFloat cannot be given one from a script.
    o.SetDouble("F", -Infinity);
    equal(o.GetFloat("F"), -Infinity, "GetFloat reads -inf back");
    o.SetDouble("N", NaN);
    check(isNaN(o.GetDouble("N")), "GetDouble reads nan back");
    raises(function () { o.GetLong("D"); }, DISP_E_TYPEMISMATCH, "GetLong of inf");

    // texts that C runtimes wrote for them, and the value each names
    var cases = [
        ["1.#INF00", Infinity], ["-1.#INF00", -Infinity], ["1.#INF", Infinity], ["-INF", -Infinity],
        ["1.#QNAN0", NaN], ["-1.#IND00", NaN], ["-1.#IND", NaN], ["-nan", NaN], ["NaN", NaN]
    ];
    var xml = "<DOCUMENT>";
    for (var i = 0; i < cases.length; ++i) xml += "<T" + i + ">" + cases[i][0] + "</T" + i + ">";
    o.LoadXml(xml + "</DOCUMENT>");
    for (var i = 0; i < cases.length; ++i) {
        var expected = cases[i][1], path = "T" + i;
        if (isNaN(expected)) {
            check(isNaN(o.GetDouble(path)) && isNaN(o.GetFloat(path)), "GetDouble, GetFloat of " + cases[i][0]);
        } else {
            check(o.GetDouble(path) == expected && o.GetFloat(path) == expected, "GetDouble, GetFloat of " + cases[i][0]);
        }
        raises(function () { o.GetShort(path); }, DISP_E_TYPEMISMATCH, "GetShort of " + cases[i][0]);
    }
    o.SetString("Near", "1.#INF01");
    raises(function () { o.GetDouble("Near"); }, DISP_E_TYPEMISMATCH, "a text that only looks like one");
});
