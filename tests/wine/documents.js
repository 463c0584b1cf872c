// The helper object as a whole, late-bound from JScript: creation by both
// ProgIDs, the document as text and as a file, Reset, GetDocument and the
// reserved method. Argument 0: a folder for the document files.
// The checks come from common/checks.js, which tools/wine-tests.sh appends.
function endsWith(text, tail) { return text.length >= tail.length && text.substr(text.length - tail.length) == tail; }

var E_NOTIMPL = 0x80004001 | 0, E_UNEXPECTED = 0x8000FFFF | 0, E_INVALIDARG = 0x80070057 | 0;
var folder = WScript.Arguments(0);
var files = new ActiveXObject("Scripting.FileSystemObject");
var kTail = "</DOCUMENT>  ";

function readFile(name) {
    var stream = files.OpenTextFile(name, 1);
    var text = stream.AtEndOfStream ? "" : stream.ReadAll();
    stream.Close();
    return text;
}
function writeFile(name, text) {
    var stream = files.CreateTextFile(name, true);
    stream.Write(text);
    stream.Close();
}

section("objects", function () {
    var progIds = ["Qiv.Xml", "Calderway.ORN.Xml"];
    for (var i = 0; i < progIds.length; ++i) {
        var o = new ActiveXObject(progIds[i]);
        var xml = o.GetXml();
        check(xml.indexOf("<DOCUMENT") >= 0 && endsWith(xml, kTail), progIds[i] + " starts from the template: " + show(xml));
        raises(function () { o.ReservedMethod(0); }, E_NOTIMPL, progIds[i] + " ReservedMethod");
    }
    var first = new ActiveXObject("Qiv.Xml"), second = new ActiveXObject("Qiv.Xml");
    first.SetLong("Only.Here", 1);
    check(second.GetXml().indexOf("Only") < 0, "two objects hold two documents");
    check(raised(function () { first.NoSuchMethod(); }) != 0, "a name the type library lacks");
    equal(typeof first.GetDocument(), "object", "GetDocument hands out the document component");
});

section("text", function () {
    var o = new ActiveXObject("Qiv.Xml");
    o.SetLong("A.B", 12);
    o.SetString("Name", "a\tb");
    var xml = o.GetXml();
    check(endsWith(xml, kTail), "GetXml ends with the root's end tag and two spaces: " + show(xml));
    o.Reset();
    check(o.GetXml().indexOf("<A>") < 0, "Reset empties the document");
    o.LoadXml(xml);
    equal(o.GetXml(), xml, "LoadXml of GetXml's text gives the same document");
    equal(o.GetLong("A.B"), 12, "a value after LoadXml");

    // The text after the root's end tag is replaced by two spaces.
    o.LoadXml('<?xml version="1.0"?>\r\n<DOCUMENT><A>1</A></DOCUMENT>\r\n');
    check(endsWith(o.GetXml(), kTail), "a line break after the root");
    // An element named DOCUMENT inside the root: nothing after it is lost.
    o.LoadXml('<?xml version="1.0"?><DOCUMENT><DOCUMENT>1</DOCUMENT><After>2</After></DOCUMENT>');
    xml = o.GetXml();
    check(xml.indexOf("<After>2</After>") >= 0 && endsWith(xml, kTail), "an inner DOCUMENT: " + show(xml));
    // Another root has no DOCUMENT end tag: the text comes back as saved.
    o.LoadXml('<?xml version="1.0"?><OTHER><A>1</A></OTHER>');
    xml = o.GetXml();
    check(xml.indexOf("</OTHER>") >= 0 && !endsWith(xml, "  "), "another root: " + show(xml));
    equal(o.GetLong("A"), 1, "values below another root");

    // A string is characters already: the encoding its declaration names
    // changes nothing.
    var declared = [
        ['<?xml version="1.0" encoding="UTF-16"?>', "plain"],
        ['<?xml version="1.0" encoding="UTF-16"?>', "caf\u00e9"],
        ['<?xml version="1.0" encoding="UTF-8"?>', "caf\u00e9 \u20ac"],
        ['<?xml version="1.0" encoding="US-ASCII"?>', "\u00e9"],
        ['<?xml version="1.0" encoding="ISO-8859-1"?>', "\u20ac"],
        ['<?xml version="1.0"?>', "\u00c3\u00a9"],
        ["", "\u00c3\u00a9"]
    ];
    for (var i = 0; i < declared.length; ++i) {
        o.LoadXml(declared[i][0] + "<DOCUMENT><A>" + declared[i][1] + "</A></DOCUMENT>");
        equal(o.GetString("A"), declared[i][1], "LoadXml under " + show(declared[i][0]));
    }
    o.LoadXml('<?xml version="1.0" encoding="UTF-16"?><DOCUMENT><A>\u4e00</A></DOCUMENT>');
    equal(o.GetString("A"), "?", "a character the ANSI code page cannot hold");

    check(raised(function () { o.LoadXml(""); }) != 0, "LoadXml of the empty text fails");
    check(raised(function () { o.LoadXml("<DOCUMENT><A></DOCUMENT>"); }) != 0, "LoadXml of broken text fails");
    // The template text itself, blanks around "=" in the declaration.
    o.LoadXml('<?xml version = "1.0"?><DOCUMENT></DOCUMENT>');
    o.Reset();
    check(endsWith(o.GetXml(), kTail), "Reset gives the template again");
});

section("files", function () {
    var o = new ActiveXObject("Qiv.Xml");
    o.SetLong("A.B", 12);
    o.SetString("Encoded", "\u00e9\u00e8");
    var name = folder + "\\documents.xml";
    o.SaveToFile(name);
    var xml = o.GetXml();
    equal(readFile(name), xml, "the file holds GetXml's text");
    check(endsWith(readFile(name), "  "), "the file ends with two spaces");

    o.Reset();
    o.LoadFromFile(name);
    equal(o.GetXml(), xml, "LoadFromFile of the saved file");
    equal(o.GetString("Encoded"), "\u00e9\u00e8", "an encoded string after the file round trip");

    // Saving again truncates: the file holds the shorter document only.
    o.Reset();
    o.SaveToFile(name);
    equal(readFile(name), o.GetXml(), "a second save replaces the first");

    writeFile(folder + "\\written.xml", '<?xml version="1.0"?><DOCUMENT><Z>7</Z></DOCUMENT>');
    o.LoadFromFile(folder + "\\written.xml");
    equal(o.GetLong("Z"), 7, "LoadFromFile of a file written by another program");

    // A name beyond ASCII is one file for the save, the load and other
    // programs; a name the ANSI code page cannot hold is refused, and no
    // file is made under what it would collapse into.
    o.SetLong("Z", 8);
    o.SaveToFile(folder + "\\caf\u00e9.xml");
    check(files.FileExists(folder + "\\caf\u00e9.xml"), "SaveToFile under a name beyond ASCII");
    o.Reset();
    o.LoadFromFile(folder + "\\caf\u00e9.xml");
    equal(o.GetLong("Z"), 8, "LoadFromFile under the same name");
    raises(function () { o.SaveToFile(folder + "\\doc\u4e00.xml"); }, E_INVALIDARG, "SaveToFile of a name beyond the code page");
    raises(function () { o.LoadFromFile(folder + "\\doc\u4e00.xml"); }, E_INVALIDARG, "LoadFromFile of a name beyond the code page");
    check(!files.FileExists(folder + "\\doc?.xml") && !files.FileExists(folder + "\\doc\u4e00.xml"), "no file made");
    o.LoadFromFile(folder + "\\written.xml");

    raises(function () { o.SaveToFile(""); }, E_UNEXPECTED, "SaveToFile of the empty name");
    raises(function () { o.SaveToFile(folder + "\\no-such-folder\\a.xml"); }, E_UNEXPECTED,
           "SaveToFile into a missing folder");
    check(raised(function () { o.LoadFromFile(folder + "\\no-such-file.xml"); }) != 0, "LoadFromFile of a missing file");
    equal(o.GetLong("Z"), 7, "a failed load keeps the document");
});

// What a save leaves beside the file, and what it never writes.
section("file safety", function () {
    var o = new ActiveXObject("Qiv.Xml");
    o.SetLong("A", 1);
    var own = folder + "\\safety";
    files.CreateFolder(own);
    var name = own + "\\safety.xml";
    var left = name + ".0123456789abcdef.qivsave";
    o.SaveToFile(name);
    writeFile(left, "left by a save that was killed");
    o.SaveToFile(name);
    check(!files.FileExists(left), "a temporary left by a killed save goes at the next save");
    equal(files.GetFolder(own).Files.Count, 1, "no temporary beside the saved file");
    equal(readFile(name), o.GetXml(), "the saved file holds the document");

    var kReadOnly = 1;
    files.GetFile(name).Attributes = kReadOnly;
    o.SetLong("A", 2);
    raises(function () { o.SaveToFile(name); }, E_UNEXPECTED, "SaveToFile of a read-only file");
    check(readFile(name).indexOf("<A>1</A>") >= 0, "a read-only file keeps its document");
    files.GetFile(name).Attributes = 0;

    raises(function () { o.SaveToFile("NUL"); }, E_UNEXPECTED, "SaveToFile of a device");
});
