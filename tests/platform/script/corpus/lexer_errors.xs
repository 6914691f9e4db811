"unterminated
#If Foo
#EndIf
_
