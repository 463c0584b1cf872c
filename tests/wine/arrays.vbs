' Arrays as VBScript passes them: Array(...) and array variables hold
' VARIANTs and travel by reference, which the bulk setters refuse; a typed
' array from a getter, passed by value in parentheses, is taken. Wine's
' VBScript cannot index a typed array, so item values are read through
' property paths. Argument 0: a folder for files (unused here).
' The checks come from common/checks.vbs, which tools/wine-tests.sh appends.
Option Explicit

Const E_FAIL = -2147467259
Const VB_INVALID_ARGUMENT = 5   ' E_INVALIDARG
Const VB_OVERFLOW = 6           ' DISP_E_OVERFLOW
Const VB_TYPE_MISMATCH = 13     ' DISP_E_TYPEMISMATCH

Function ItemTexts(o, name, count)
    Dim i, texts
    texts = ""
    For i = 0 To count - 1
        If i > 0 Then texts = texts & "|"
        texts = texts & o.GetString(name & "[" & i & "]")
    Next
    ItemTexts = texts
End Function

Sub ScriptArrays()
    Dim o, values
    Set o = CreateObject("Qiv.Xml")
    o.SetCount "P", 3
    values = Array(1, 2, 3)
    On Error Resume Next
    o.SetLongArray "P", 0, 0, 3, Array(1, 2, 3)
    ExpectError VB_INVALID_ARGUMENT, "an Array() of VARIANTs"
    o.SetLongArray "P", 0, 0, 3, values
    ExpectError VB_INVALID_ARGUMENT, "an array variable, by reference"
    o.SetLongArray "P", 0, 0, 3, (values)
    ExpectError VB_INVALID_ARGUMENT, "an array of VARIANTs by value"
    o.SetStringArray "P", 0, 0, 1, Array("x")
    ExpectError VB_INVALID_ARGUMENT, "strings in an Array()"
    On Error GoTo 0
    Equal ItemTexts(o, "P", 3), "||", "the refused calls wrote nothing"
End Sub

Sub TypedArrays()
    Dim o, kinds, kind, arrayTypes, i, result
    Set o = CreateObject("Calderway.ORN.Xml")
    kinds = Array("String", "Short", "Long", "Float", "Double")
    arrayTypes = Array(8200, 8194, 8195, 8196, 8197)
    o.SetCount "Source", 2
    o.SetLong "Source[0]", 7
    o.SetLong "Source[1]", -8
    For i = 0 To 4
        kind = kinds(i)
        Select Case kind
            Case "String": result = o.GetStringArray("Source", 0, 2)
            Case "Short": result = o.GetShortArray("Source", 0, 2)
            Case "Long": result = o.GetLongArray("Source", 0, 2)
            Case "Float": result = o.GetFloatArray("Source", 0, 2)
            Case "Double": result = o.GetDoubleArray("Source", 0, 2)
        End Select
        Equal VarType(result), arrayTypes(i), "Get" & kind & "Array's array type"

        o.SetCount kind, 2
        On Error Resume Next
        Select Case kind
            Case "String": o.SetStringArray kind, 0, 0, 2, result
            Case "Short": o.SetShortArray kind, 0, 0, 2, result
            Case "Long": o.SetLongArray kind, 0, 0, 2, result
            Case "Float": o.SetFloatArray kind, 0, 0, 2, result
            Case "Double": o.SetDoubleArray kind, 0, 0, 2, result
        End Select
        ExpectError VB_INVALID_ARGUMENT, "Set" & kind & "Array of a typed array variable, by reference"
        Select Case kind
            Case "String": o.SetStringArray kind, 0, 0, 2, (result)
            Case "Short": o.SetShortArray kind, 0, 0, 2, (result)
            Case "Long": o.SetLongArray kind, 0, 0, 2, (result)
            Case "Float": o.SetFloatArray kind, 0, 0, 2, (result)
            Case "Double": o.SetDoubleArray kind, 0, 0, 2, (result)
        End Select
        ExpectError 0, "Set" & kind & "Array of a typed array, by value"
        On Error GoTo 0
        Equal ItemTexts(o, kind, 2), "7|-8", "Set" & kind & "Array's items"
    Next

    ' A typed array of the wrong kind.
    result = o.GetLongArray("Source", 0, 2)
    On Error Resume Next
    o.SetDoubleArray "Double", 0, 0, 2, (result)
    ExpectError VB_INVALID_ARGUMENT, "a long array for doubles"
    On Error GoTo 0
End Sub

Sub BulkFailures()
    Dim o, result
    Set o = CreateObject("Qiv.Xml")
    o.SetCount "P", 2
    o.SetLong "P[0]", 1
    o.SetLong "P[1]", 40000
    result = o.GetLongArray("P", 0, 2)
    On Error Resume Next
    o.SetLongArray "P", 0, 1, 2, (result)
    ExpectError E_FAIL, "a setter's run past the count"
    result = o.GetLongArray("P", 1, 2)
    ExpectError VB_INVALID_ARGUMENT, "a getter's run past the count"
    result = o.GetShortArray("P", 0, 2)
    ExpectError VB_OVERFLOW, "GetShortArray of 40000"
    o.SetString "P[0]", "abc"
    result = o.GetLongArray("P", 0, 1)
    ExpectError VB_TYPE_MISMATCH, "GetLongArray of letters"
    result = o.GetCount("Missing")
    ExpectError E_FAIL, "GetCount of a missing array"
    o.SetCount "P", "two"
    ExpectError VB_TYPE_MISMATCH, "SetCount of a word"
    On Error GoTo 0
End Sub

On Error Resume Next
ScriptArrays
Finished "ScriptArrays"
TypedArrays
Finished "TypedArrays"
BulkFailures
Finished "BulkFailures"
On Error GoTo 0
