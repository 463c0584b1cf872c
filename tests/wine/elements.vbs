' Element operations from VBScript, whose Nothing is the null parent that
' stands for the root (JScript's null and undefined do not convert to an
' object argument). Elements handed out come back as parents of later
' calls. Argument 0: a folder for files (unused here).
' The checks come from common/checks.vbs, which tools/wine-tests.sh appends.
Option Explicit

Const E_FAIL = -2147467259
Const VB_NO_AUTOMATION = 430    ' E_NOINTERFACE
Const VB_TYPE_MISMATCH = 13

Sub AddAndFind()
    Dim o, top, found, xml, text
    Set o = CreateObject("Qiv.Xml")
    Set top = o.AddElement(Nothing, "Top", "first")
    o.AddElement top, "Inner", "one"
    o.AppendElement top, "Inner", "two"
    o.AppendElement Nothing, "Last", ""

    Set found = o.FindElement(top, "inner")
    Equal o.GetElementText(found), "one", "FindElement gives the first of two same-named children"
    Equal o.GetString("Top.Inner"), "one", "so does a property path"
    Set found = o.FindElement(Nothing, "LAST")
    Equal o.GetElementText(found), "", "an element added with the empty text"
    Set found = o.FindElement(top, "Missing")
    Check found Is Nothing, "FindElement of a missing name gives Nothing"

    xml = o.GetXml()
    Check InStr(xml, "<Inner>one</Inner>") > 0 And InStr(xml, "<Inner>two</Inner>") > InStr(xml, "<Inner>one</Inner>"), _
          "children in call order: " & xml
    Check InStr(xml, "<Last") > InStr(xml, "</Top>"), "a root child goes after the last one"

    ' The empty name is the parent itself; Nothing's is the root.
    Set found = o.FindElement(top, "")
    Check InStr(xml, "Top") > 0 And Not found Is Nothing, "FindElement of the empty name"
    Set found = o.FindElement(Nothing, "")
    Check Not found Is Nothing, "FindElement of the empty name under Nothing"

    ' A name is one element name, not a path.
    o.AppendElement Nothing, "A.B", "dotted"
    Equal o.GetElementText(o.FindElement(Nothing, "a.b")), "dotted", "a name with a dot"

End Sub

Sub ElementFailures()
    Dim o, top, text
    Set o = CreateObject("Calderway.ORN.Xml")
    Set top = o.AddElement(Nothing, "Top", "first")
    o.AppendElement top, "Inner", "one"
    On Error Resume Next
    text = o.GetElementText(top)
    ExpectError E_FAIL, "GetElementText of an element with a text and a child"
    text = o.GetElementText(Nothing)
    ExpectError 5, "GetElementText of Nothing"
    ' The helper object is no element.
    o.AppendElement o, "X", "y"
    ExpectError VB_NO_AUTOMATION, "AppendElement under a non-element"
    text = o.FindElement(o, "X")
    ExpectError VB_NO_AUTOMATION, "FindElement under a non-element"
    o.AppendElement "Top", "X", "y"
    ExpectError VB_TYPE_MISMATCH, "AppendElement under a string"
    On Error GoTo 0
    Check InStr(o.GetXml(), "<X>") = 0, "the failed calls added nothing"
End Sub

On Error Resume Next
AddAndFind
Finished "AddAndFind"
ElementFailures
Finished "ElementFailures"
On Error GoTo 0
