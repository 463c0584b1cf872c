' Element operations of the helper object on Wine's own XML document
' component, from VBScript (Nothing is the root): finding and reading work,
' adding does not (docs/wine-xml-component.md). Argument 0: a folder for
' files (unused here).
Option Explicit
Dim checks, failures
checks = 0
failures = 0

Sub Fail(what)
    failures = failures + 1
    WScript.Echo "FAIL " & what
End Sub
Sub Check(condition, what)
    checks = checks + 1
    If Not condition Then Fail what
End Sub
Sub Equal(actual, expected, what)
    Check actual = expected, what & ": """ & actual & """, expected """ & expected & """"
End Sub
' Call right after a statement run under On Error Resume Next.
Sub ExpectError(number, what)
    checks = checks + 1
    If Err.Number <> number Then Fail what & ": error " & Err.Number & " (" & Hex(Err.Number) & "), expected " & number
    Err.Clear
End Sub
Sub Finished(name)
    If Err.Number <> 0 Then
        Fail name & " stopped at error " & Err.Number & " (" & Hex(Err.Number) & ") " & Err.Description
        Err.Clear
    End If
End Sub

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

WScript.Echo "DONE checks=" & checks & " failures=" & failures
If failures > 0 Then WScript.Quit 1
WScript.Quit 0
