' The checks and the closing line that every VBScript suite shares. Script
' hosts have no include: tools/wine-tests.sh appends this file to a suite, so
' that the suite keeps its own line numbers (and its Option Explicit stays
' the first statement). Procedures and Dim are known before the script runs
' and the suite may use them; the statements here run after the suite's,
' which is why the counters start Empty and the DONE line comes out only when
' the suite ran to its end (an uncaught error stops the script silently, and
' the runner treats a missing DONE line as a failure).
Dim checks, failures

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
' Reports a section that an unexpected error ended.
Sub Finished(name)
    If Err.Number <> 0 Then
        Fail name & " stopped at error " & Err.Number & " (" & Hex(Err.Number) & ") " & Err.Description
        Err.Clear
    End If
End Sub

WScript.Echo "DONE checks=" & CLng(checks) & " failures=" & CLng(failures)
If failures > 0 Then WScript.Quit 1
WScript.Quit 0
