' Element operations of the helper object on Wine's own XML document
' component, from VBScript (Nothing is the root): finding and reading work,
' adding does not (docs/wine-xml-component.md). Argument 0: a folder for
' files (unused here).
' The checks come from common/checks.vbs, which tools/wine-tests.sh appends.
Option Explicit

Const E_FAIL = -2147467259
Const VB_NOT_SUPPORTED = 445   ' E_NOTIMPL

Sub FindAndRead()
    Dim o, a, found
    Set o = CreateObject("Qiv.Xml")
    o.LoadXml "<?xml version=""1.0""?><DOCUMENT><A><B>12</B><C>x</C></A><Single><X>1</X></Single><Two>t<X/></Two></DOCUMENT>"
    Set a = o.FindElement(Nothing, "a")
    Check Not a Is Nothing, "FindElement under the root"
    Equal o.GetElementText(o.FindElement(a, "c")), "x", "GetElementText of a found element"
    Equal o.GetElementText(o.FindElement(Nothing, "Single")), "", "an element whose only child is an element"
    Set found = o.FindElement(a, "Missing")
    Check found Is Nothing, "FindElement of a missing name"
    Set found = o.FindElement(Nothing, "")
    Check Not found Is Nothing, "FindElement of the empty name gives the root"
    Dim text
    On Error Resume Next
    text = o.GetElementText(o.FindElement(Nothing, "Two"))
    ExpectError E_FAIL, "GetElementText of a text beside an element"
    text = o.GetElementText(a)
    ExpectError E_FAIL, "GetElementText of an element with two children"
    On Error GoTo 0
End Sub

Sub Gaps()
    Dim o, a, added
    Set o = CreateObject("Calderway.ORN.Xml")
    o.LoadXml "<?xml version=""1.0""?><DOCUMENT><A><B>12</B></A></DOCUMENT>"
    Set a = o.FindElement(Nothing, "A")
    On Error Resume Next
    Set added = o.AddElement(a, "New", "text")
    ExpectError VB_NOT_SUPPORTED, "gap: AddElement"
    o.AppendElement Nothing, "New", "text"
    ExpectError VB_NOT_SUPPORTED, "gap: AppendElement"
    On Error GoTo 0
    Check o.FindElement(Nothing, "New") Is Nothing, "gap: the failed calls added nothing"
    Check o.FindElement(a, "New") Is Nothing, "gap: nothing under A either"
End Sub

On Error Resume Next
FindAndRead
Finished "FindAndRead"
Gaps
Finished "Gaps"
On Error GoTo 0
