' Scalar values from VBScript: its own numeric types (Integer, Long,
' Single, Double, Byte, Currency) as arguments, the values the getters hand
' back, and the statuses as VBScript numbers them (Err.Number maps some to
' its own codes). Argument 0: a folder for files (unused here).
' The checks come from common/checks.vbs, which tools/wine-tests.sh appends.
Option Explicit

Const E_FAIL = -2147467259
Const E_UNEXPECTED = -2147418113
Const VB_INVALID_ARGUMENT = 5       ' E_INVALIDARG
Const VB_OVERFLOW = 6               ' DISP_E_OVERFLOW
Const VB_OUT_OF_MEMORY = 7          ' E_OUTOFMEMORY
Const VB_TYPE_MISMATCH = 13         ' DISP_E_TYPEMISMATCH
Const VB_NOT_SUPPORTED = 445        ' E_NOTIMPL
Const VB_WRONG_ARGUMENTS = 450      ' DISP_E_BADPARAMCOUNT

Sub VbTypes()
    Dim o, value
    Set o = CreateObject("Qiv.Xml")
    o.SetShort "I", CInt(-32768)
    value = o.GetShort("I")
    Check VarType(value) = vbInteger And value = -32768, "GetShort gives an Integer"
    o.SetLong "L", CLng(-2147483647) - 1
    value = o.GetLong("L")
    Check VarType(value) = vbLong And value = -2147483648, "GetLong gives a Long"
    o.SetFloat "F", CSng(0.5)
    value = o.GetFloat("F")
    Check VarType(value) = vbSingle And value = 0.5, "GetFloat gives a Single"
    Equal o.GetString("F"), "0.500000", "SetFloat's text"
    o.SetDouble "D", CDbl(-1.25)
    value = o.GetDouble("D")
    Check VarType(value) = vbDouble And value = -1.25, "GetDouble gives a Double"
    value = o.GetString("D")
    Check VarType(value) = vbString And value = "-1.250000", "GetString gives a String"

    ' Other VBScript types convert to the parameter's.
    o.SetLong "Byte", CByte(200)
    Equal o.GetString("Byte"), "200", "a Byte as a long"
    o.SetDouble "Currency", CCur(12.5)
    Equal o.GetString("Currency"), "12.500000", "a Currency as a double"
    o.SetShort "Text", "123"
    Equal o.GetShort("Text"), 123, "a numeric String as a short"
    o.SetLong "Rounded", 2.5
    Equal o.GetLong("Rounded"), 2, "a Double rounds to even as a long"
    o.SetString "Number", 42
    Equal o.GetString("Number"), "42", "a number as a string"
    o.SetString "Truth", True
    Equal o.GetString("Truth"), "-1", "a Boolean as a string (the runtime's numeric form)"
End Sub

Sub Statuses()
    Dim o, value
    Set o = CreateObject("Calderway.ORN.Xml")
    o.SetString "Word", "abc"
    o.LoadXml "<?xml version=""1.0""?><DOCUMENT><Word>abc</Word><Big>40000</Big><Bad ENCODED=""YES"">Y</Bad></DOCUMENT>"
    On Error Resume Next
    value = o.GetLong("Missing.Path")
    ExpectError E_FAIL, "GetLong of a missing path"
    value = o.GetLong("Word")
    ExpectError VB_TYPE_MISMATCH, "GetLong of letters"
    value = o.GetShort("Big")
    ExpectError VB_OVERFLOW, "GetShort of 40000"
    value = o.GetString("Bad")
    ExpectError VB_OUT_OF_MEMORY, "GetString of marked text that is no base64"
    o.SetShort "S", 32768
    ExpectError VB_OVERFLOW, "SetShort 32768"
    o.SetLong "S", "twelve"
    ExpectError VB_TYPE_MISMATCH, "SetLong of a word"
    o.SetLong "S"
    ExpectError VB_WRONG_ARGUMENTS, "SetLong without its value"
    o.ReservedMethod 0
    ExpectError VB_NOT_SUPPORTED, "ReservedMethod"
    o.SaveToFile ""
    ExpectError E_UNEXPECTED, "SaveToFile of the empty name"
    o.SetCount "Word[1]", 1
    ExpectError VB_INVALID_ARGUMENT, "an array name that is no element name"
    value = o.GetLong("Word[1")
    ExpectError VB_TYPE_MISMATCH, "an index without its bracket"
    On Error GoTo 0
End Sub

On Error Resume Next
VbTypes
Finished "VbTypes"
Statuses
Finished "Statuses"
On Error GoTo 0
