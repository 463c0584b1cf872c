// The helper object on Wine's own XML document component (msxml's
// CLSID_XMLDocument), late-bound from JScript: what works there, and the
// known gaps, each checked to fail loudly rather than report a success
// (docs/wine-xml-component.md). Argument 0: a folder for files.
// The checks come from common/checks.js, which tools/wine-tests.sh appends.
var E_FAIL = 0x80004005 | 0, E_NOTIMPL = 0x80004001 | 0;
var folder = WScript.Arguments(0);
var kDocument = '<?xml version="1.0"?><DOCUMENT><A><B>12</B></A><Name>plain</Name>' +
                '<Encoded ENCODED="YES">YQli</Encoded><Empty></Empty>' +
                '<P COUNT="3"><VALUE0>1.5</VALUE0><VALUE1>2.5</VALUE1><VALUE2>-3</VALUE2></P>' +
                '<Copy COUNT="3"><VALUE0>0</VALUE0><VALUE1>0</VALUE1><VALUE2>0</VALUE2></Copy></DOCUMENT>';

section("what works", function () {
    var o = new ActiveXObject("Calderway.ORN.Xml");
    o.LoadXml(kDocument);
    equal(o.GetLong("a.b"), 12, "GetLong of a loaded value (Wine upper-cases tag names)");
    equal(o.GetShort("A.B"), 12, "GetShort");
    equal(o.GetDouble("P[1]"), 2.5, "GetDouble of an item");
    equal(o.GetFloat("P[0]"), 1.5, "GetFloat of an item");
    equal(o.GetString("Name"), "plain", "GetString of plain text");
    equal(o.GetString("Encoded"), "a\tb", "GetString decodes marked text");
    equal(o.GetString("Empty"), "", "GetString of an element without text");
    raises(function () { o.GetLong("Missing"); }, E_FAIL, "GetLong of a missing path");

    // Writing into elements that exist.
    o.SetLong("A.B", 13);
    equal(o.GetLong("A.B"), 13, "SetLong over a value");
    o.SetString("Name", "x\ty");
    equal(o.GetString("Name"), "x\ty", "SetString of encoded text over a value");
    o.SetDouble("Empty", 0.5);
    equal(o.GetString("Empty"), "0.500000", "SetDouble into an element without text");

    equal(o.GetCount("P"), 3, "GetCount");
    o.SetDoubleArray("Copy", 0, 0, 3, o.GetDoubleArray("P", 0, 3));
    equal(o.GetString("Copy[2]"), "-3", "bulk getter and setter on existing items");
    o.SetCount("Copy", 1);
    equal(o.GetCount("Copy"), 1, "SetCount shrinking");
    raises(function () { o.GetString("Copy[1]"); }, E_FAIL, "the removed item");

    // Text beyond ASCII reaches the component as UTF-8, whatever it declares.
    o.LoadXml('<?xml version="1.0" encoding="UTF-16"?><DOCUMENT><C>caf\u00e9 \u20ac</C></DOCUMENT>');
    equal(o.GetString("C"), "caf\u00e9 \u20ac", "LoadXml of text beyond ASCII");
    o.LoadXml(kDocument);
    equal(typeof o.GetDocument(), "object", "GetDocument");
    o.Reset();
    raises(function () { o.GetLong("A.B"); }, E_FAIL, "Reset empties the document");

    var files = new ActiveXObject("Scripting.FileSystemObject");
    var stream = files.CreateTextFile(folder + "\\wine_xml.xml", true);
    stream.Write(kDocument);
    stream.Close();
    o.LoadFromFile(folder + "\\wine_xml.xml");
    equal(o.GetLong("A.B"), 12, "LoadFromFile of a Windows path");
});

section("gaps", function () {
    var o = new ActiveXObject("Qiv.Xml");
    o.LoadXml(kDocument);
    // IPersistStreamInit::Save is not implemented: no text comes out.
    raises(function () { o.GetXml(); }, E_NOTIMPL, "gap: GetXml");
    raises(function () { o.SaveToFile(folder + "\\wine_xml_saved.xml"); }, E_NOTIMPL, "gap: SaveToFile");
    check(!new ActiveXObject("Scripting.FileSystemObject").FileExists(folder + "\\wine_xml_saved.xml"),
          "gap: SaveToFile creates no file");
    // Elements cannot be named (put_tagName): nothing new can be made.
    raises(function () { o.SetLong("New.Value", 1); }, E_NOTIMPL, "gap: a setter on a new path");
    raises(function () { o.CreateItem("New"); }, E_NOTIMPL, "gap: CreateItem");
    raises(function () { o.SetCount("P", 4); }, E_NOTIMPL, "gap: SetCount growing");
    raises(function () { o.SetCount("Fresh", 1); }, E_NOTIMPL, "gap: SetCount of a new array");
    raises(function () { o.GetLong("New.Value"); }, E_FAIL, "gap: the failed setter left nothing");
    equal(o.GetCount("P"), 4, "gap: SetCount wrote COUNT before its items failed");
    // A failed load loses the document that was there.
    raises(function () { o.LoadXml("<DOCUMENT><A></DOCUMENT>"); }, E_FAIL, "gap: LoadXml of broken text");
    raises(function () { o.GetLong("A.B"); }, E_FAIL, "gap: the old document is gone after a failed load");
});
